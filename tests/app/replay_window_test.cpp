// The replay window: rounds the server played, shown by the table's own classes from one seat's
// frames, must end on the score sheet the live table drew from the same frames, written to the
// replay's own folder; the live table's record of its rounds replays them the same way; and the
// vexal-replay program answers bad command lines with a message and an exit code.
#include "app/replay.h"
#include "app/replayhistory.h"
#include "app/wiring.h"
#include "net/cp936.h"
#include "net/messages/calling.h"
#include "net/messages/deal.h"
#include "net/messages/play.h"
#include "server/history.h"
#include "server/log.h"
#include "server/selfplay.h"
#include "server/table.h"
#include "table/replaycontrols.h"
#include "table/round.h"
#include "table/score.h"
#include "table/tablegeometry.h"
#include "tests/app/table_fixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTextStream>

#include <sstream>

using namespace vexal;
using namespace vexal::apptest;

namespace {

// A round's section of a statistics file, line by line as written; empty when there is none.
QStringList section(const QString& file, int round) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The file keeps its text in code page 936, lines ending in CR LF.
    const QStringList lines = QString::fromStdString(cp936ToUtf8(f.readAll().toStdString())).split(QLatin1Char('\n'));
    QStringList out;
    bool inside = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inside = line == QStringLiteral("[juNum:%1]").arg(round);
        else if (inside && !line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rounds four bots played on the server's own table code, as its history holds them: calls,
// roars and hidden calls among them, with wealth doubling on.
const std::vector<std::string>& playedLines() {
    static const std::vector<std::string> lines = [] {
        server::Logger quiet(nullptr, server::LogLevel::Silent);
        server::TableConfig config;
        config.seed = 11;
        config.stake = 200;
        config.wealth = 2;
        std::vector<std::string> out;
        server::runSelfPlay(8, config, quiet, [&](const server::RoundSummary& s) {
            out.push_back(server::historyLine(server::historyOf(s, config, std::chrono::system_clock::now())));
        });
        return out;
    }();
    return lines;
}

std::vector<server::HistoryRound> playedRounds() {
    std::string text;
    for (const std::string& line : playedLines())
        text += line + "\n";
    std::istringstream in(text);
    const server::HistoryFile file = server::readHistory(in);
    EXPECT_TRUE(file.errors.empty());
    return file.rounds;
}

// The live table of the other tests, with its round view writing into a folder of the test's.
class ReplayWindowTest : public TableWindowTest {
protected:
    void SetUp() override {
        TableWindowTest::SetUp();
        live = installRound(*loop, form, state, nullptr);
        live->programDir = dir.path() + QStringLiteral("/live");
        QDir().mkpath(live->programDir);
        live->wait = [](int) {};
    }
    QString liveFile() const { return live->programDir + QStringLiteral("/info.vx"); }
    RoundView* live = nullptr;
};

TEST_F(ReplayWindowTest, EachSeatsReplayOfAPlayedRoundEndsOnTheSheetTheLiveTableDrew) {
    const std::vector<server::HistoryRound> rounds = playedRounds();
    ASSERT_GE(rounds.size(), 4u);
    // One seat a round, so every seat's view of some round is checked; the live table takes the
    // frames the server sent that seat, the replay the same from the history.
    struct Case {
        size_t round;
        int seat;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << c.round << " seat " << c.seat);
        const std::vector<ReplayFrame> frames = replayFrames(rounds[c.round], c.seat);
        ASSERT_GT(frames.size(), 5u + 4u) << "the round plays through";
        QFile::remove(liveFile());
        loop->apply(loop->session().tableReset());
        for (const ReplayFrame& f : frames)
            dispatch(f.frame);
        const QStringList drawn = section(liveFile(), 1);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_TRUE(drawn.join(QLatin1Char('\n')).contains(QStringLiteral("总分")));
        const QByteArray liveBefore = contents(liveFile());

        ReplayOptions options;
        options.folder = dir.path() + QStringLiteral("/replay%1").arg(c.round);
        options.paused = true;
        ReplayWindow replay(frames, options);
        replay.show();
        replay.seekEnd();
        const QString replayFile = options.folder + QStringLiteral("/info.vx");
        EXPECT_EQ(section(replayFile, 1), drawn);
        EXPECT_EQ(replay.controls().where->text(), QStringLiteral("结算"));

        // Back to the last play (a table built afresh), then on to the end again: the same sheet.
        replay.act(intent::ReplayBack{});
        EXPECT_EQ(replay.model().playsDone(), replay.model().playCount());
        EXPECT_FALSE(replay.table().roundView().score->isVisible());
        replay.act(intent::ReplayForward{});
        EXPECT_TRUE(replay.model().atEnd());
        EXPECT_EQ(section(replayFile, 1), drawn);
        EXPECT_EQ(contents(liveFile()), liveBefore) << "the replay never writes the live table's file";
    }
}

TEST_F(ReplayWindowTest, AtEachPlayTheOwnHandIsTheDealLessWhatTheSeatPlayedAndOpenHandsShowTheRest) {
    const server::HistoryRound round = playedRounds().at(4);
    const int seat = 1;
    const std::vector<ReplayFrame> frames = replayFrames(round, seat);
    ReplayOptions options;
    options.folder = dir.path() + QStringLiteral("/open");
    options.paused = true;
    options.dealt = round.dealt;
    ReplayWindow replay(frames, options);
    replay.show();
    const int plays = replay.model().playCount();
    ASSERT_GT(plays, 8);
    // On, back and on again: a step back builds the table afresh, which must agree with one that
    // went forward.
    for (int k : {0, 1, plays / 2, 3, plays, 2, plays - 1}) {
        SCOPED_TRACE(testing::Message() << "play " << k);
        ASSERT_TRUE(replay.seekPlay(k));
        EXPECT_EQ(replay.model().playsDone(), k);
        EXPECT_EQ(replay.controls().where->text(), QStringLiteral("第 %1 / %2 手").arg(k).arg(plays));
        const auto left = remainingHands(round.dealt, frames, replay.model().position());
        const RoundModel& model = replay.table().round();
        EXPECT_EQ(model.state().hands[0].count, static_cast<int>(left[seat].size()));
        for (int r = 1; r < 4; ++r) {
            const size_t other = static_cast<size_t>((seat + r) & 3);
            EXPECT_EQ(replay.table().roundView().openCardsShown(r), static_cast<int>(left[other].size())) << "seat " << r;
            EXPECT_EQ(model.state().hands[static_cast<size_t>(r)].count, static_cast<int>(left[other].size()))
                << "the back pile counts the same cards, seat " << r;
            EXPECT_FALSE(replay.table().roundView().shanImage[static_cast<size_t>(r - 1)]->isVisibleTo(&replay.table().form()));
        }
    }
    EXPECT_FALSE(replay.seekPlay(plays + 1));

    // Without open hands, a table that caught up without seeing the deal lays the back piles
    // where the deal would have: left, top and right of the table.
    ReplayOptions closed = options;
    closed.dealt.reset();
    closed.folder = dir.path() + QStringLiteral("/closed");
    ReplayWindow plain(frames, closed);
    plain.show();
    ASSERT_TRUE(plain.seekPlay(5));
    const auto& piles = plain.table().roundView().shanImage;
    for (QLabel* pile : piles)
        ASSERT_TRUE(pile->isVisibleTo(&plain.table().form()));
    EXPECT_LT(piles[0]->x() + piles[0]->width(), piles[1]->x());
    EXPECT_LT(piles[1]->x() + piles[1]->width(), piles[2]->x());
    EXPECT_LT(piles[1]->y() + piles[1]->height(), piles[0]->y() + piles[0]->height());
    EXPECT_EQ(piles[0]->y(), piles[2]->y());
    EXPECT_FALSE(replay.seekPlay(-1));
    // At the settlement the sheet's own reveal takes the open hands' place.
    replay.seekEnd();
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(replay.table().roundView().openCardsShown(r), 0);
}

TEST_F(ReplayWindowTest, TheSessionRecordReplaysARoundTheLiveTableKeptWithTheSameSheet) {
    SessionReplays* replays = installSessionReplays(*loop, form, state);
    seatFour();
    const auto card = [](int rank, int suit, int id) { return static_cast<CardCode>((rank << 8) | suit | (id << 24)); };
    std::vector<CardCode> hand;
    for (int i = 0; i < 27; ++i)
        hand.push_back(card(3 + i % 13, 1 << (i / 13 % 4), i));
    // The own deal (seat 2), a calling turn and choice, two plays, then the four settlement frames,
    // through the socket's ring as the live table takes them.
    arrive({encode(Deal{4, hand, false, "", 300}), encode(CallingTurn{8, kOfferCallOrRoar}),
            encode(CallChoice{8, kChoiceCall, 9, 2}),
            encode(PlayReport{8, 1, kTrickGoesOn, 0, 1, {card(9, 2, 80)}, 0, false, 20}),
            encode(PlayReport{1, 2, kTrickGoesOn, 0, 11, {card(12, 1, 81), card(12, 2, 82), card(12, 4, 83), card(12, 8, 84)}, 0, false, 20})});
    drain();
    std::vector<uint8_t> bytes;
    for (const CommandFrame& f : settlement())
        bytes.insert(bytes.end(), f.begin(), f.end());
    ASSERT_TRUE(acceptGameBytes(loop->transport(), bytes));
    drain();
    const QStringList drawn = section(liveFile(), 1);
    ASSERT_FALSE(drawn.isEmpty());
    ASSERT_TRUE(drawn.join(QLatin1Char('\n')).contains(QStringLiteral("四张炸弹"))) << "the bomb is on the sheet";
    ASSERT_EQ(replays->recorder().roundsKept(), 1u);

    const QByteArray liveBefore = contents(liveFile());
    const size_t sentBefore = loop->transport().sendRing.waitingFrames();
    ReplayWindow* replay = replays->openReplay(1);
    ASSERT_NE(replay, nullptr);
    replay->seekEnd();
    EXPECT_EQ(section(replay->folder() + QStringLiteral("/info.vx"), 1), drawn);
    EXPECT_EQ(replay->model().playCount(), 2);
    EXPECT_EQ(contents(liveFile()), liveBefore);
    EXPECT_EQ(loop->transport().sendRing.waitingFrames(), sentBefore) << "a replay sends nothing";
    EXPECT_EQ(replays->openReplay(2), nullptr) << "no second round was played";
    // A double click on the session record's line opens the replay too.
    emit form.hero->pastRoundRequested(1);
    replay->close();
}

// ---- the program

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

Ran runReplay(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VEXAL_REPLAY_PROGRAM), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(ReplayProgram, BadFilesRoundsSeatsAndPlaysEndWithAMessageAndTheirCode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/day.jsonl");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(playedLines()[0]) + "\n");
        f.write("{\"version\":1,\"day\":\"2026-12-13\",\"table\":\n");  // cut off
        f.write(QByteArray::fromStdString(playedLines()[1]) + "\n");
    }
    const QString garbage = dir.path() + QStringLiteral("/garbage.jsonl");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02 not a round\n[]\n");
    }
    struct Case {
        QStringList args;
        int code;
        QString says;
    };
    const Case cases[] = {
        {{}, 2, QStringLiteral("no history file given")},
        {{file, QStringLiteral("--bogus")}, 2, QStringLiteral("unknown option --bogus")},
        {{file, QStringLiteral("--round"), QStringLiteral("two")}, 2, QStringLiteral("--round needs a whole number")},
        {{file, QStringLiteral("--png")}, 2, QStringLiteral("--png needs a path")},
        {{dir.path() + QStringLiteral("/missing.jsonl")}, 3, QStringLiteral("holds no round")},
        {{garbage}, 3, QStringLiteral("holds no round")},
        {{file, QStringLiteral("--round"), QStringLiteral("3")}, 4, QStringLiteral("no round 3")},
        {{file, QStringLiteral("--round"), QStringLiteral("0")}, 4, QStringLiteral("no round 0")},
        {{file, QStringLiteral("--seat"), QStringLiteral("4")}, 4, QStringLiteral("no seat 4")},
        {{file, QStringLiteral("--seat"), QStringLiteral("-1")}, 4, QStringLiteral("no seat -1")},
        {{file, QStringLiteral("--at"), QStringLiteral("999"), QStringLiteral("--png"), dir.path() + QStringLiteral("/x.png")},
         4, QStringLiteral("no play 999")},
        {{file, QStringLiteral("--list")}, 0, QStringLiteral("line 2")},
    };
    for (const Case& c : cases) {
        const Ran r = runReplay(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/x.png")));
    const Ran listed = runReplay({file, QStringLiteral("--list")});
    EXPECT_TRUE(listed.out.startsWith(QStringLiteral("1: "))) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("\n2: "))) << "both good lines around the cut one are read";
}

TEST(ReplayProgram, APictureAtAPlayIsTheReplayWindowAndTheSheetGoesToTheChosenFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/day.jsonl");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const std::string& line : playedLines())
            f.write(QByteArray::fromStdString(line) + "\n");
    }
    const TableWindowGeometry table = tableWindowGeometry(1280, 1024);
    struct Case {
        QStringList extra;
        bool sheet;  // the score sheet's file is written
    };
    const Case cases[] = {
        {{QStringLiteral("--at"), QStringLiteral("5"), QStringLiteral("--open")}, false},
        {{QStringLiteral("--seat"), QStringLiteral("3")}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString png = dir.path() + QStringLiteral("/shot%1.png").arg(n);
        const QString folder = dir.path() + QStringLiteral("/sheet%1").arg(n++);
        QStringList args{file, QStringLiteral("--round"), QStringLiteral("2"), QStringLiteral("--png"), png,
                         QStringLiteral("--folder"), folder};
        args += c.extra;
        const Ran r = runReplay(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QImage shot(png);
        ASSERT_FALSE(shot.isNull()) << r.out.toStdString();
        EXPECT_EQ(shot.width(), table.width);
        EXPECT_GT(shot.height(), table.height) << "the table and the control strip under it";
        EXPECT_TRUE(r.out.contains(QStringLiteral("%1x%2").arg(shot.width()).arg(shot.height())));
        EXPECT_EQ(!section(folder + QStringLiteral("/info.vx"), 1).isEmpty(), c.sheet);
    }
}

}  // namespace
