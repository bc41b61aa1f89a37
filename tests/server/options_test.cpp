// The command line of vexal-server.
#include <gtest/gtest.h>

#include "server/options.h"

namespace vexal::server {
namespace {

// Sets every flag at once and checks that each value lands in its field. Then it checks the
// defaults when no flag is given, and that each bad input is refused with an error naming the
// problem.
TEST(ServerOptions, FlagsAndTheirRefusals) {
    std::string error;
    // parseOptions returns an empty optional on refusal and writes the reason into error, which
    // the assertion below prints.
    std::optional<Options> o = parseOptions({"--port", "0", "--tables", "3", "--bot-wait", "0", "--turn-seconds", "20",
                                             "--seed", "42", "--log-level", "debug", "--stake", "50", "--wealth", "3",
                                             "--reconnect-seconds", "5", "--selfplay", "10", "--accounts",
                                             "/var/lib/vexal/accounts.txt", "--relief-floor", "5000",
                                             "--reliefs-per-day", "0", "--store", "/var/lib/vexal/vexal.db"},
                                            error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->hall.tables, 3);
    // A bot wait of 0 is a wait of zero milliseconds, not a refusal: the bots stay on, unlike the
    // "off" and "-1" cases below.
    EXPECT_TRUE(o->hall.table.bots);
    EXPECT_EQ(o->hall.table.botWait, Millis(0));
    EXPECT_EQ(o->hall.table.turnSeconds, 20);
    EXPECT_EQ(o->hall.table.seed, 42u);
    // seedGiven records that --seed appeared at all, apart from the value it carried.
    EXPECT_TRUE(o->seedGiven);
    EXPECT_EQ(o->logLevel, LogLevel::Debug);
    EXPECT_EQ(o->hall.table.stake, 50);
    EXPECT_EQ(o->hall.table.wealth, 3);
    // The reconnect window is given in seconds and held in milliseconds: 5 becomes Millis(5000).
    EXPECT_EQ(o->hall.table.reconnectWindow, Millis(5000));
    EXPECT_EQ(o->selfPlayRounds, 10);
    EXPECT_EQ(o->hall.accountsFile, "/var/lib/vexal/accounts.txt");
    EXPECT_EQ(o->hall.store, "/var/lib/vexal/vexal.db");
    EXPECT_EQ(o->hall.table.reliefFloor, 5000);
    EXPECT_EQ(o->hall.table.reliefsPerDay, 0);
    // With no arguments the parse still succeeds, so these fields show the defaults the server
    // runs with.
    std::optional<Options> defaults = parseOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->hall.accountsFile.empty());
    EXPECT_TRUE(defaults->hall.store.empty());
    EXPECT_EQ(defaults->hall.table.reliefFloor, 20'000);
    EXPECT_EQ(defaults->hall.table.reliefsPerDay, 3);
    EXPECT_TRUE(defaults->hall.table.props.on);
    EXPECT_EQ(defaults->hall.table.props.chestOneIn, 3);
    // 1 is the lowest chest odds accepted; 0 is refused in the table below.
    EXPECT_EQ(parseOptions({"--chest-odds", "1"}, error).value().hall.table.props.chestOneIn, 1);
    // --no-props takes no value, so the --port after it is still read as a flag of its own and the
    // port comes out as 1.
    std::optional<Options> noProps = parseOptions({"--no-props", "--port", "1"}, error);
    ASSERT_TRUE(noProps) << error;
    EXPECT_FALSE(noProps->hall.table.props.on);
    EXPECT_EQ(noProps->port, 1);

    // Both spellings turn the bots off instead of being refused as a negative wait.
    for (const char* off : {"off", "-1"}) {
        std::optional<Options> noBots = parseOptions({"--bot-wait", off}, error);
        ASSERT_TRUE(noBots) << off;
        EXPECT_FALSE(noBots->hall.table.bots) << off;
    }

    struct Refused {
        std::vector<std::string> args;
        const char* says;
    };
    const Refused refused[] = {
        {{"--port"}, "needs a value"},
        {{"--port", "70000"}, "must lie in"},
        {{"--turn-seconds", "2"}, "must lie in"},  // the client would read 2 as 15
        {{"--tables", "two"}, "whole number"},
        {{"--stake", "10x"}, "whole number"},
        {{"--log-level", "loud"}, "unknown log level"},
        {{"--accounts", ""}, "needs a file name"},
        {{"--store", ""}, "needs an SQLite file or a postgresql:// URI"},
        {{"--reliefs-per-day", "-1"}, "must lie in"},
        {{"--chest-odds", "0"}, "must lie in"},
        {{"--colour", "red"}, "unknown flag"},
    };
    // The error is cleared first, so the find below sees only this refusal's message and not
    // leftover text from an earlier case.
    for (const Refused& r : refused) {
        error.clear();
        EXPECT_FALSE(parseOptions(r.args, error)) << r.args[0];
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
}

// The video port defaults to 8888 and accepts 0. Above 65535 it is refused with the same "must lie
// in" message as --port.
TEST(ServerOptions, TheVideoRelaysPortZeroForNone) {
    std::string error;
    EXPECT_EQ(parseOptions({}, error).value().videoPort, 8888);
    EXPECT_EQ(parseOptions({"--video-port", "0"}, error).value().videoPort, 0);
    EXPECT_EQ(parseOptions({"--video-port", "48600"}, error).value().videoPort, 48600);
    EXPECT_FALSE(parseOptions({"--video-port", "70000"}, error));
    EXPECT_NE(error.find("must lie in"), std::string::npos) << error;
}

// Only seat 0's default level is checked here; the strong case below checks every seat.
TEST(ServerOptions, BotLevelsSeatsAndTheMultiplierCap) {
    std::string error;
    std::optional<Options> defaults = parseOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->hall.table.botLevels[0], BotLevel::Basic);
    EXPECT_EQ(defaults->hall.table.multiplierCap, kDefaultMultiplierCap);
    // swapLevels stays off by default; the --seats case below turns it on.
    EXPECT_FALSE(defaults->hall.table.swapLevels);

    // --bot-level sets all four seats at once. A multiplier cap of 0 is accepted, while -1 is
    // refused below.
    std::optional<Options> strong = parseOptions({"--bot-level", "strong", "--multiplier-cap", "0"}, error);
    ASSERT_TRUE(strong) << error;
    for (BotLevel level : strong->hall.table.botLevels)
        EXPECT_EQ(level, BotLevel::Strong);
    EXPECT_EQ(strong->hall.table.multiplierCap, 0);

    // --seats gives each seat its own level, in seat order and separated by commas.
    std::optional<Options> seats =
        parseOptions({"--selfplay", "4", "--seats", "strong,basic,basic,strong", "--rollouts", "50"}, error);
    ASSERT_TRUE(seats) << error;
    const std::array<BotLevel, kSeats> expected{BotLevel::Strong, BotLevel::Basic, BotLevel::Basic, BotLevel::Strong};
    EXPECT_EQ(seats->hall.table.botLevels, expected);
    EXPECT_TRUE(seats->hall.table.swapLevels);
    EXPECT_EQ(seats->hall.table.searchRollouts, 50);
    EXPECT_EQ(seats->selfPlayRounds, 4);

    // Every entry has a flag and a value, so args[1] exists. An empty name between two commas is
    // refused with the same "four levels" message as a wrong count.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--bot-level", "expert"}, "basic or strong"},
        {{"--seats", "strong,basic,strong"}, "four levels"},
        {{"--seats", "strong,basic,strong,basic,basic"}, "four levels"},
        {{"--seats", "strong,basic,,basic"}, "four levels"},
        {{"--rollouts", "0"}, "must lie in"},
        {{"--multiplier-cap", "-1"}, "must lie in"},
    };
    for (const auto& [args, says] : refused) {
        error.clear();
        // args[1] is the refused value, which names the case when a check fails.
        EXPECT_FALSE(parseOptions(args, error)) << args[1];
        EXPECT_NE(error.find(says), std::string::npos) << args[1] << ": " << error;
    }
}

}  // namespace
}  // namespace vexal::server
