// The server's hall with one table in play, fed what its players send, no sockets: four players
// log in and say they are ready (or one player with three bots), the round is dealt, and then
// each record of the input is one frame from one of them, with the clock moved on before it.
// Input: settings bytes (0: bit 0 one player and bots, bit 1 the prop service off), then records
// of 273 bytes: a header (bits 0-1 the player, bits 2-5 seconds that pass first, bit 6 the player's
// connection drops and a new one logs in again) and the frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/input.h"
#include "net/messages/login.h"
#include "net/messages/seating.h"
#include "server/hall.h"

namespace {

using namespace vexal;
using namespace vexal::server;

class Connections final : public Outbox {
public:
    std::array<uint8_t, 64> seatBits{};
    void send(int64_t conn, const CommandFrame& frame) override {
        if (frame[kCommandByte] == commandByte(Command::SeatInfo) && conn >= 0 && conn < 64 &&
            seatBits[static_cast<size_t>(conn)] == 0)
            seatBits[static_cast<size_t>(conn)] = frame[kSeatByte];
    }
    void close(int64_t) override {}
};

// The hall's timers up to `now`, each at its own time, as the server's loop runs them.
void advance(Hall& hall, TimePoint now) {
    for (int step = 0; step < 1000; ++step) {
        const auto next = hall.nextWakeup();
        if (!next || *next > now)
            break;
        hall.tick(*next);
    }
    hall.tick(now);
}

const char* const kAccounts[] = {"alice", "bob", "carol", "dave"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Records input({data, size}, 1 + kFrameSize);
    const bool withBots = input.setting(0) & 1;
    HallConfig config;
    config.tables = 1;
    config.table.seed = 9;
    config.table.bots = withBots;
    config.table.botWait = Millis(0);
    config.table.botDelay = Millis(0);
    config.table.props.on = !(input.setting(0) & 2);
    Logger log(nullptr, LogLevel::Error);
    Connections out;
    Hall hall(config, out, log);
    TimePoint now{};
    const int players = withBots ? 1 : 4;
    std::array<int64_t, 4> conn{1, 2, 3, 4};
    int64_t nextConn = 5;
    for (int p = 0; p < players; ++p) {
        hall.connected(conn[p], now);
        hall.received(conn[p], buildLoginFrame(kAccounts[p], "pw").frame.value(), now);
    }
    for (int p = 0; p < players; ++p)
        hall.received(conn[p], encode(ReadyOrLeave{out.seatBits[static_cast<size_t>(conn[p])], true}), now);
    hall.tick(now);
    if (!hall.table(0).roundRunning()) {
        std::fprintf(stderr, "the round did not start: the target no longer sets its table up\n");
        std::abort();
    }

    for (size_t k = 0; k < input.count(); ++k) {
        const auto record = input.at(k);
        const uint8_t header = record[0];
        const size_t player = static_cast<size_t>(header & 3) % static_cast<size_t>(players);
        now += std::chrono::seconds((header >> 2) & 15);
        advance(hall, now);
        if ((header & 0x40) && nextConn < 64) {
            hall.disconnected(conn[player], now);
            conn[player] = nextConn++;
            hall.connected(conn[player], now);
            hall.received(conn[player], buildLoginFrame(kAccounts[player], "pw").frame.value(), now);
        }
        hall.received(conn[player], fuzz::frameOf(record.subspan(1)), now);
    }
    // Whatever the players did, the table goes on without them past a turn's time.
    now += std::chrono::seconds(20);
    advance(hall, now);
    return 0;
}
