// vexal-replay: a round from the server's round history, shown in the table window as the table of
// one seat received it.
//
//   vexal-replay FILE [--round N] [--seat S] [--open] [--at PLAY] [--paused] [--png OUT]
//                [--folder DIR] [--list]
//
// FILE is a history file (one round a line); N counts its readable rounds from 1 (1 by default);
// S is the seat 0..3 whose table is shown (0 by default); --open shows every hand face up. With
// --png the table at PLAY (after that play; the settlement when not given) is written to OUT and
// the program ends without showing a window. The replay writes its score sheet's file into DIR (a
// folder of its own, removed at the end, when not given). Exit codes: 0 done, 2 a wrong command
// line, 3 a file with no readable round, 4 no such round, seat or play, 1 a picture not written.
#include "app/replay.h"
#include "app/replayhistory.h"

#include "server/history.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace vexal;
using server::HistoryFile;
using server::HistoryRound;

constexpr int kExitUsage = 2;
constexpr int kExitNoRounds = 3;
constexpr int kExitNoSuch = 4;
constexpr int kExitPicture = 1;

const char* const kUsage =
    "usage: vexal-replay FILE [--round N] [--seat S] [--open] [--at PLAY] [--paused] [--png OUT]\n"
    "                    [--folder DIR] [--list]\n";

int fail(int code, const QString& message) {
    std::fprintf(stderr, "vexal-replay: %s\n", qPrintable(message));
    if (code == kExitUsage)
        std::fputs(kUsage, stderr);
    return code;
}

struct Arguments {
    QString file;
    int round = 1;
    int seat = 0;
    bool open = false;
    std::optional<int> at;
    bool paused = false;
    QString png;
    QString folder;
    bool list = false;
};

// A whole number, or nothing for anything else.
std::optional<int> number(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<QString> parse(const QStringList& args, Arguments& out) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        auto whole = [&](int& into) -> std::optional<QString> {
            const std::optional<QString> v = value();
            const std::optional<int> n = v ? number(*v) : std::nullopt;
            if (!n)
                return QStringLiteral("%1 needs a whole number").arg(a);
            into = *n;
            return std::nullopt;
        };
        if (a == QStringLiteral("--round")) {
            if (auto e = whole(out.round))
                return e;
        } else if (a == QStringLiteral("--seat")) {
            if (auto e = whole(out.seat))
                return e;
        } else if (a == QStringLiteral("--at")) {
            int at = 0;
            if (auto e = whole(at))
                return e;
            out.at = at;
        } else if (a == QStringLiteral("--png") || a == QStringLiteral("--folder")) {
            const std::optional<QString> v = value();
            if (!v || v->isEmpty())
                return QStringLiteral("%1 needs a path").arg(a);
            (a == QStringLiteral("--png") ? out.png : out.folder) = *v;
        } else if (a == QStringLiteral("--open")) {
            out.open = true;
        } else if (a == QStringLiteral("--paused")) {
            out.paused = true;
        } else if (a == QStringLiteral("--list")) {
            out.list = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return QStringLiteral("unknown option %1").arg(a);
        } else if (out.file.isEmpty()) {
            out.file = a;
        } else {
            return QStringLiteral("one history file only (%1 and %2)").arg(out.file, a);
        }
    }
    if (out.file.isEmpty())
        return QStringLiteral("no history file given");
    return std::nullopt;
}

QString describe(const HistoryRound& r) {
    QStringList names;
    for (const server::HistorySeat& s : r.seats)
        names << QString::fromStdString(s.nickname.empty() ? s.account : s.nickname);
    return QStringLiteral("%1 table %2 round %3: %4 (%5 plays)")
        .arg(QString::fromStdString(r.day))
        .arg(r.table)
        .arg(r.roundNumber)
        .arg(names.join(QStringLiteral(", ")))
        .arg(r.plays.size());
}

}  // namespace

int main(int argc, char** argv) {
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (raw.contains(QStringLiteral("--help")) || raw.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Arguments args;
    if (const std::optional<QString> wrong = parse(raw, args))
        return fail(kExitUsage, *wrong);

    const HistoryFile history = server::readHistoryFile(args.file.toStdString());
    for (const server::HistoryError& e : history.errors)
        std::fprintf(stderr, "vexal-replay: %s%s: %s%s\n", qPrintable(args.file),
                     e.line > 0 ? qPrintable(QStringLiteral(" line %1").arg(e.line)) : "", e.what.c_str(),
                     e.line > 0 ? " (skipped)" : "");
    if (history.rounds.empty())
        return fail(kExitNoRounds, QStringLiteral("%1 holds no round that can be replayed").arg(args.file));
    if (args.list) {
        for (size_t i = 0; i < history.rounds.size(); ++i)
            std::printf("%zu: %s\n", i + 1, qPrintable(describe(history.rounds[i])));
        return 0;
    }
    const int rounds = static_cast<int>(history.rounds.size());
    if (args.round < 1 || args.round > rounds)
        return fail(kExitNoSuch, QStringLiteral("no round %1 in %2: it holds %3 (--list names them)")
                                     .arg(args.round).arg(args.file).arg(rounds));
    if (args.seat < 0 || args.seat > 3)
        return fail(kExitNoSuch, QStringLiteral("no seat %1: the seats are 0 to 3").arg(args.seat));
    const HistoryRound& round = history.rounds[static_cast<size_t>(args.round - 1)];
    std::vector<ReplayFrame> frames = replayFrames(round, args.seat);

    if (!args.png.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // a picture needs no screen
    // The audio library would otherwise take SIGTERM and SIGINT for itself.
    qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
    QApplication app(argc, argv);

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/vexal-replay-XXXXXX"));
    ReplayOptions options;
    options.folder = args.folder.isEmpty() ? scratch.path() : args.folder;
    options.paused = args.paused || args.at.has_value();
    options.title = QStringLiteral("Vexal 回放: %1").arg(describe(round));
    if (args.open)
        options.dealt = round.dealt;
    ReplayWindow window(std::move(frames), options);
    const int plays = window.model().playCount();
    if (args.at && (*args.at < 0 || *args.at > plays))
        return fail(kExitNoSuch, QStringLiteral("no play %1: round %2 has %3 plays (0 is before the first)")
                                     .arg(*args.at).arg(args.round).arg(plays));

    if (!args.png.isEmpty()) {
        window.show();
        if (args.at)
            window.seekPlay(*args.at);
        else
            window.seekEnd();
        QCoreApplication::processEvents();
        const QImage picture = window.picture();
        if (picture.isNull() || !picture.save(args.png, "PNG"))
            return fail(kExitPicture, QStringLiteral("could not write %1").arg(args.png));
        std::printf("replay: %s %dx%d at %s\n", qPrintable(args.png), picture.width(), picture.height(),
                    args.at ? qPrintable(QStringLiteral("play %1 of %2").arg(*args.at).arg(plays)) : "the settlement");
        return 0;
    }
    window.show();
    if (args.at)
        window.seekPlay(*args.at);
    window.start();
    return app.exec();
}
