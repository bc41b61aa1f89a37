// Writes the seed corpora of the frame and stream targets into fuzz/corpus/: what the server sends
// a player through a whole round, what a player sends it, the plug-in's frames and the video
// relay's messages, built with the same code the programs use. Run it again after a protocol
// change: vexal_fuzz_seeds <fuzz/corpus>.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "net/frame.h"
#include "net/messages/calling.h"
#include "net/messages/chat.h"
#include "net/messages/login.h"
#include "net/messages/play.h"
#include "net/messages/props.h"
#include "net/messages/seating.h"
#include "net/videowire.h"
#include "server/hall.h"

namespace {

using namespace vexal;
using namespace vexal::server;
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Set from the command line before anything is written; each target's seeds go in a subfolder
// named after the target.
fs::path g_root;

// Creates the target folder if needed and truncates any earlier seed of the same name, so running
// again replaces old seeds.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the whole fixed-size frame, so every seed built this way stays a run of whole frames.
void append(Bytes& out, const CommandFrame& f) { out.insert(out.end(), f.begin(), f.end()); }

// Keeps every frame the hall sends, per connection id and in send order. Closing is ignored, so
// frames sent after a close are still kept.
class Recorder final : public Outbox {
public:
    std::map<int64_t, std::vector<CommandFrame>> frames;
    void send(int64_t conn, const CommandFrame& f) override { frames[conn].push_back(f); }
    void close(int64_t) override {}
};

// One player with three bots through a whole round; the server answers for him when his time is up.
std::vector<CommandFrame> aRoundAsSeen(uint8_t& ownSeatBit) {
    // One table, a fixed seed and no bot wait or delay, so the round advances on the hall's ticks
    // alone.
    HallConfig config;
    config.tables = 1;
    config.table.seed = 9;
    config.table.botWait = Millis(0);
    config.table.botDelay = Millis(0);
    Logger log(nullptr, LogLevel::Error);
    Recorder out;
    Hall hall(config, out, log);
    TimePoint now{};
    hall.connected(1, now);
    hall.received(1, buildLoginFrame("alice", "pw").frame.value(), now);
    // The seat bit comes from the first SeatInfo frame sent to connection 1. If none came,
    // ownSeatBit keeps the caller's value, 0 in main.
    for (const CommandFrame& f : out.frames[1])
        if (f[kCommandByte] == commandByte(Command::SeatInfo)) {
            ownSeatBit = f[kSeatByte];
            break;
        }
    hall.received(1, encode(ReadyOrLeave{ownSeatBit, true}), now);
    // Time jumps to the hall's next wakeup, never backwards because of the max, or one second on
    // when none is due. This stops once the table counts a played round or after 4000 ticks,
    // whichever comes first.
    for (int step = 0; step < 4000 && hall.table(0).roundsPlayed() == 0; ++step) {
        const auto next = hall.nextWakeup();
        now = next ? std::max(now, *next) : now + std::chrono::seconds(1);
        hall.tick(now);
    }
    return out.frames[1];
}

// Three seeds from one round: every frame, the first 12, and the last 12. With 30 frames, k + 12
// >= 30 picks k from 18 to 29. A round of 12 frames or fewer goes whole into both short seeds.
void clientFrames(const std::vector<CommandFrame>& round) {
    Bytes all, start, end;
    for (size_t k = 0; k < round.size(); ++k) {
        append(all, round[k]);
        if (k < 12)
            append(start, round[k]);
        if (k + 12 >= round.size())
            append(end, round[k]);
    }
    write("client_frames", "whole-round", all);
    write("client_frames", "login-and-deal", start);
    write("client_frames", "settlement", end);
    // These two bytes come before the frames and are read as settings, so the frames after them
    // stay whole records.
    Bytes withPlugin = {1, 1};  // the plug-in runs, countdowns tick
    withPlugin.insert(withPlugin.end(), start.begin(), start.end());
    append(withPlugin, encode(Wallet{}));
    append(withPlugin, encode(ChestResults{}));
    write("client_frames", "plugin-and-ticks", withPlugin);
}

// One server_table record: the header byte, then the frame, making 1 + kFrameSize bytes as that
// target cuts them.
Bytes record(uint8_t header, const CommandFrame& f) {
    Bytes out = {header};
    append(out, f);
    return out;
}

void serverTable(uint8_t ownSeatBit) {
    // One player with bots (setting byte 1), then what he may send at his turns.
    Bytes bots = {1};
    auto add = [&](Bytes& to, uint8_t header, const CommandFrame& f) {
        const Bytes r = record(header, f);
        to.insert(to.end(), r.begin(), r.end());
    };
    // Bits 2-5 of the header are seconds that pass first, so 4 << 2 lets 4 seconds pass before the
    // call choice and 15 << 2 is the longest wait. 0x40 drops the player's connection and logs in
    // again before the frame.
    add(bots, 4 << 2, encode(CallChoice{ownSeatBit, kChoicePass, 0, 0}));
    add(bots, 2 << 2, buildPassFrame(ownSeatBit));
    add(bots, 0, encode(ChatLine{ownSeatBit, 0, 0, 0, 0, "hello"}));
    add(bots, 0, encode(PropRequest{1024, 1}));
    add(bots, 0, encode(PropRequest{1056, 2, kPropFlower, 3}));
    add(bots, 0, encode(PropThrow{kPropEgg, 0, 1}));
    add(bots, 15 << 2, buildPassFrame(ownSeatBit));
    add(bots, 0x40, encode(ReadyOrLeave{ownSeatBit, true}));
    add(bots, 0, encode(ReadyOrLeave{ownSeatBit, false}));
    write("server_table", "one-player-with-bots", bots);
    // Four players; the first frames are theirs in turn.
    Bytes four;
    // Player p goes in header bits 0-1 and sends with seat bit 1 << p. In the second loop, 1 << 2
    // lets one second pass before each pass.
    for (uint8_t p = 0; p < 4; ++p) add(four, p, encode(CallChoice{static_cast<uint8_t>(1 << p), kChoicePass, 0, 0}));
    for (uint8_t p = 0; p < 4; ++p) add(four, p | (1 << 2), buildPassFrame(static_cast<uint8_t>(1 << p)));
    add(four, 1, encode(ChatLine{2, 2, 1, 0, 0, "看我的炸弹！"}));
    // Player 2's connection drops and logs in again before the keep-alive is sent.
    add(four, 2 | 0x40, makeFrame(Command::KeepAlive, 4));
    write("server_table", "four-players", four);
}

void pluginFrames() {
    // The settings bytes of plugin_frames: own seat 1, and 0x1F sets request bits 0-4, which are
    // hello, buy, deposit, counter, and a throw after every frame.
    Bytes frames = {1, 0x1F};  // own seat 1, every request made first
    Wallet w;
    w.number = 1;
    w.purse = 5000;
    w.bank = 100;
    w.counts = {1, 2, 3};
    append(frames, encode(w));
    append(frames, encode(PropRefused{2, 1056, PropRefusal::Malformed}));
    CardCount c;
    c.unseen.fill(8);
    append(frames, encode(c));
    append(frames, encode(PropThrow{kPropFlower, 2, 1}));
    ChestResults chests;
    chests.wins = {true, false, true, false};
    chests.prizes = {300, 0, 500, 0};
    append(frames, encode(chests));
    write("plugin_frames", "wallet-refusal-count-throw-chests", frames);
}

// value() expects every seed message to encode; the messages here are fixed.
Bytes wire(const videowire::Message& m) { return videowire::encode(m).value(); }

void video() {
    // The game's messages have a LoginAnswer of their own.
    using videowire::Calling, videowire::Close, videowire::Login, videowire::Logout, videowire::Message,
        videowire::Open, videowire::Payload, videowire::PayloadKind, videowire::SlotState, videowire::kVersion,
        videowire::sessionCredential;
    const std::vector<Message> messages = {
        Login{kVersion, 3, "alice", sessionCredential(0x11, 0x11)},
        videowire::LoginAnswer{videowire::LoginResult::Accepted},
        Open{1, "bob"},
        Payload{PayloadKind::Format, 1, {1, 2, 3, 4}},
        Payload{PayloadKind::Frame, 1, Bytes(40, 7)},
        SlotState{1, 15, "bob"},
        Calling{"bob"},
        Close{1},
        Logout{},
    };
    // The stream in pieces of at most 255 bytes, each behind its length byte.
    Bytes stream, pieces;
    for (const Message& m : messages) {
        const Bytes b = wire(m);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    // Each length byte holds at most 200. A 450-byte stream, for example, becomes pieces of 200,
    // 200 and 50.
    for (size_t at = 0; at < stream.size(); at += 200) {
        const size_t n = std::min<size_t>(200, stream.size() - at);
        pieces.push_back(static_cast<uint8_t>(n));
        pieces.insert(pieces.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
    }
    write("video_wire", "every-kind", pieces);

    // Alice (connection 1) and bob (2) at one table open slots to each other and send pictures.
    Bytes relay;
    // A relay record is a header byte, a length byte and the message. The length is cut to one
    // byte, so each message here must fit in 255 bytes.
    auto say = [&](uint8_t conn, const Message& m) {
        const Bytes b = wire(m);
        relay.push_back(conn);
        relay.push_back(static_cast<uint8_t>(b.size()));
        relay.insert(relay.end(), b.begin(), b.end());
    };
    // The header's low two bits pick the connection as 1 + (header & 3), so 0 is connection 1,
    // alice, and 1 is connection 2, bob.
    say(0, Login{kVersion, 3, "alice", sessionCredential(0x11, 0x11)});
    say(1, Login{kVersion, 3, "bob", sessionCredential(0x22, 0x22)});
    say(0, Open{1, "bob"});
    say(1, Open{2, "alice"});
    say(0, Payload{PayloadKind::Format, 1, {9, 9}});
    say(0, Payload{PayloadKind::Frame, 1, Bytes(30, 1)});
    // Bit 7 writes bob's queue out after his picture is received.
    say(1 | 0x80, Payload{PayloadKind::Frame, 2, Bytes(30, 2)});
    // In video_relay's seat table, dave sits at table 2, apart from alice and bob at table 1.
    say(2, Login{kVersion, 2, "dave", sessionCredential(0x44, 0x44)});
    say(2, Open{1, "alice"});
    say(0, Close{1});
    // Bit 6 drops bob's connection and brings it back before he logs in again.
    say(1 | 0x40, Login{kVersion, 3, "bob", sessionCredential(0x22, 0x22)});
    say(0, Logout{});
    write("video_relay", "two-players-pair-and-send", relay);
}

}  // namespace

// The round runs first because the seat bit it finds is put into the server_table seeds.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    uint8_t ownSeatBit = 0;
    clientFrames(aRoundAsSeen(ownSeatBit));
    serverTable(ownSeatBit);
    pluginFrames();
    video();
    return 0;
}
