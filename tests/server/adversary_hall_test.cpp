// The hall's count of connections waiting without a seat, which the limit on them reads: every way
// a connection comes, sits, is refused, leaves its seat, takes it back or goes must keep it true,
// or the server would in time refuse everyone (or hold unbounded numbers).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "fixtures.h"
#include "net/messages/deal.h"
#include "net/messages/login.h"
#include "net/messages/seating.h"
#include "server/hall.h"

namespace vexal::server {
namespace {

using namespace std::chrono_literals;
using testing::RecordingOutbox;

// The steps run in order against one hall, each relying on what the earlier ones left. After every
// step both the waiting count and the total connection count are checked.
TEST(WaitingConnections, AreCountedThroughEveryWayInAndOut) {
    std::ostringstream logText;
    Logger log{&logText, LogLevel::Warn};
    RecordingOutbox out;
    HallConfig config;
    // With one table, no bots and a one-hour reconnect window, seats fill only by login and a
    // dropped seat stays held for the rest of the test.
    config.tables = 1;
    config.waitingLimit = 3;
    config.table.bots = false;
    config.table.seed = 3;
    config.table.reconnectWindow = std::chrono::hours(1);
    Hall hall(config, out, log);
    // Time starts at the epoch and moves only through advance().
    TimePoint now{};

    auto connect = [&](int64_t conn) { hall.connected(conn, now); };
    auto login = [&](int64_t conn, const char* account) {
        hall.received(conn, buildLoginFrame(account, "pw").frame.value(), now);
    };
    auto advance = [&](Millis by) {
        const TimePoint until = now + by;
        // Ticks at each wakeup up to the target in turn, so timers fire at their own times and in
        // order. max() keeps the clock from going back when a wakeup is already past.
        for (auto next = hall.nextWakeup(); next && *next <= until; next = hall.nextWakeup()) {
            now = std::max(now, *next);
            hall.tick(now);
        }
        now = until;
        hall.tick(now);
    };
    auto seatBitOf = [&](int64_t conn) { return out.of(conn, Command::SeatInfo).at(0)[kSeatByte]; };
    // The token is read from the last frame sent to the connection.
    auto token = [&](int64_t conn) {
        const CommandFrame& last = out.frames.at(conn).back();
        return std::array<uint8_t, 2>{last[kTokenByte], last[kTokenByte + 1]};
    };
    std::array<uint8_t, 2> aliceToken{};
    uint32_t aliceResume = 0;

    struct Step {
        const char* what;
        std::function<void()> act;
        size_t waiting;
        size_t connections;
    };
    // Trace: with the limit at 3, connection 4 is refused without raising the count. Logging in 1
    // moves it from waiting to seated (3 to 2), and leaving the table between rounds counts it as
    // waiting again (2 to 3) until it is closed.
    const Step steps[] = {
        {"three connections, no login", [&] { connect(1), connect(2), connect(3); }, 3, 3},
        {"a fourth is refused at the door", [&] { connect(4); }, 3, 3},
        {"the refused one goes", [&] { hall.disconnected(4, now); }, 3, 3},
        {"one logs in and sits", [&] { login(1, "alice"); }, 2, 3},
        {"there is room for one more", [&] { connect(5); }, 3, 4},
        {"a second login of a seated account is refused", [&] { login(2, "alice"); }, 3, 4},
        {"and its connection goes", [&] { hall.disconnected(2, now); }, 2, 3},
        {"the seated one leaves the table between rounds, its connection to be closed",
         [&] { hall.received(1, encode(ReadyOrLeave{seatBitOf(1), false}), now); }, 3, 3},
        {"and closed", [&] { hall.disconnected(1, now); }, 2, 2},
        {"she comes back on a new connection", [&] { connect(11), login(11, "alice"); }, 2, 3},
        {"two more sit", [&] { login(3, "bob"), login(5, "carol"); }, 0, 3},
        {"one waits, one sits in the last seat", [&] { connect(6), connect(7), login(7, "dave"); }, 1, 5},
        {"a login finds the table full", [&] { connect(8), login(8, "erin"); }, 2, 6},
        {"and goes", [&] { hall.disconnected(8, now); }, 1, 5},
        {"the login limit drops the one that never logged in; the round starts",
         [&] { advance(config.loginLimit + 1s); }, 0, 4},
        {"every connection drops in the round",
         [&] {
             // Alice's token and resume number are captured before her connection drops, for the
             // reconnect below.
             aliceToken = token(11);
             aliceResume = decodeDeal(out.of(11, Command::Deal).back()).resumeNumber;
             for (int64_t c : {11, 3, 5, 7})
                 hall.disconnected(c, now);
         },
         0, 0},
        {"a reconnect takes a seat back",
         [&] {
             CommandFrame again = buildLoginFrame("alice", "pw").frame.value();
             // The reconnect carries the dropped seat's token and resume number and takes the seat
             // back without ever raising the waiting count.
             makeReconnectLogin(again, aliceToken, aliceResume);
             connect(9);
             hall.received(9, again, now);
         },
         0, 1},
        {"a reconnect with a wrong token is refused",
         [&] {
             CommandFrame wrong = buildLoginFrame("bob", "pw").frame.value();
             // The token {1, 2} is not the dropped seat's, so the reconnect is refused and the
             // connection counts as waiting until it goes.
             makeReconnectLogin(wrong, {1, 2}, aliceResume);
             connect(10);
             hall.received(10, wrong, now);
         },
         1, 2},
        {"and goes", [&] { hall.disconnected(10, now); }, 0, 1},
        {"the last one goes", [&] { hall.disconnected(9, now); }, 0, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(hall.waitingCount(), step.waiting) << step.what;
        EXPECT_EQ(hall.connectionCount(), step.connections) << step.what;
    }
    // The hall closed both the refused fourth connection and the one that left its seat.
    EXPECT_TRUE(out.closed.count(4));
    EXPECT_TRUE(out.closed.count(1));
    EXPECT_TRUE(out.of(4, Command::Login).empty());  // refused before anything was read
    // The accepted reconnect answers with 1 at byte 15.
    EXPECT_EQ(out.of(9, Command::ReconnectAnswer).at(0)[15], 1);
    // Everyone dropped and only one came back, yet the round the login limit started is still
    // running.
    EXPECT_TRUE(hall.table(0).roundRunning());
}

}  // namespace
}  // namespace vexal::server
