// vexal-server: the reference game server with bots, or in-process bot self-play.
#include <csignal>
#include <filesystem>
#include <thread>
#include <iostream>
#include <random>
#include <string_view>

#include "server/history.h"
#include "server/netserver.h"
#include "server/options.h"
#include "server/selfplay.h"
#include "server/videorelay.h"

using namespace vexal::server;

int main(int argc, char** argv) {
    std::string error;
    // Help is looked for before parsing, so that `--help` prints the usage and exits 0 even next
    // to options that would not parse.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    std::optional<Options> options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "vexal-server: " << error << '\n' << kUsage;
        // Bad options exit with 2, set apart from a failure at run time, which exits with 1.
        return 2;
    }
    if (!options->seedGiven)
        options->hall.table.seed = std::random_device{}();
    Logger log(&std::cerr, options->logLevel);
    if (!options->historyDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options->historyDir, ec);
        // A history folder that cannot be made stops the server before any table starts, instead
        // of losing every round it settles.
        if (ec) {
            std::cerr << "vexal-server: cannot make the history folder " << options->historyDir << ": "
                      << ec.message() << '\n';
            return 1;
        }
        options->hall.history = std::make_shared<HistoryWriter>(options->historyDir, log);
        log.info("history: " + options->historyDir);
    }
    // Null when no history folder was given; `options->hall.history` owns the writer and keeps it
    // alive.
    HistoryWriter* history = options->hall.history.get();

    if (options->selfPlayRounds > 0) {
        auto started = Clock::now();
        const TableConfig& table = options->hall.table;
        SelfPlayTotals totals = runSelfPlay(options->selfPlayRounds, table, log, [&](const RoundSummary& s) {
            printRound(std::cout, s);
            if (history && s.record) {
                // `s.at - s.record->dealtAt` is how long the round took on `Clock`; taking it off
                // the wall clock now gives the deal's wall-clock time. For example, a round
                // settled 90 s after its deal is recorded as dealt at now minus 90 s.
                const auto played =
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(s.at - s.record->dealtAt);
                history->record(historyOf(s, table, std::chrono::system_clock::now() - played));
            }
        });
        double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        printTotals(std::cout, totals);
        std::cout << "seed " << options->hall.table.seed << ", " << seconds << " s, "
                  << (seconds > 0 ? totals.rounds / seconds : 0.0) << " rounds/s\n";
        // Exits 1 if fewer rounds were played than asked for. Returning destroys `options`, and
        // with it the writer, which first writes what is still queued.
        return totals.rounds == options->selfPlayRounds ? 0 : 1;
    }

    try {
        NetServer net(options->port, options->threads, options->hall, log);
        log.info("seed " + std::to_string(options->hall.table.seed) + ", " +
                 std::to_string(options->hall.tables) + " tables, " + std::to_string(net.threads()) +
                 (net.threads() == 1 ? " thread" : " threads"));
        // Video is an extra: a port already taken leaves the game as it is, without the relay.
        DirectorySeats seats(net.directory());
        std::unique_ptr<VideoRelay> video;
        // A video port of 0 means no relay.
        if (options->videoPort != 0) {
            try {
                video = std::make_unique<VideoRelay>(options->videoPort, seats, log);
                video->start();
                log.info("video relay on 127.0.0.1:" + std::to_string(video->port()));
            } catch (const std::system_error& e) {
                log.warn("no video relay: port " + std::to_string(options->videoPort) + ": " + e.what());
            }
        }
        std::cout << "listening on 127.0.0.1:" << net.port() << std::endl;
        // Blocks until SIGINT or SIGTERM has shut every loop down.
        net.run();
        video.reset();
    } catch (const std::exception& e) {
        std::cerr << "vexal-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
