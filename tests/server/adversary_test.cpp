// vexal-server as a process against clients that do not play fair: a flood of frames, a reader
// that never reads, hundreds of connections that never log in, plays out of turn and of cards not
// held, half frames, reconnects with tokens not theirs, a second login, plug-in frames without a
// seat. The server cuts what it must, keeps the seats of the players it cut for their reconnect,
// and every other table plays on and settles.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include "net/messages/chat.h"
#include "net/messages/deal.h"
#include "net/messages/login.h"
#include "net/messages/play.h"
#include "net/messages/props.h"
#include "net/messages/seating.h"
#include "net/messages/wire.h"
#include "wireclient.h"

namespace vexal::server::testing {
namespace {

std::vector<std::string> flags(std::vector<std::string> extra) {
    std::vector<std::string> f = {"--bot-wait", "0", "--bot-delay-ms", "20", "--turn-seconds", "5", "--seed", "5",
                                  "--log-level", "info", "--reconnect-seconds", "60", "--stake", "10",
                                  "--start-coins", "100000000"};
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// What the server process holds in memory, in KiB.
long residentKiB(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Plays on with `players` until the server's log shows the line; false when it has not after
// 60 s. The log is read again at most every 50 ms: it grows with every play.
bool logShows(const ServerProcess& server, std::vector<Player*> players, const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto last = std::chrono::steady_clock::time_point{};
    bool shown = false;
    pump(players, [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(50))
            return false;
        last = now;
        shown = server.log().find(line) != std::string::npos;
        return shown || now > until;
    });
    return shown;
}

CommandFrame withToken(const Player& p, CommandFrame f) {
    f[kTokenByte] = p.token[0];
    f[kTokenByte + 1] = p.token[1];
    return f;
}

// The seat's tag in the server's log.
std::string seatTag(const ServerProcess& server, const Player& p) {
    const std::string log = server.log();
    const size_t at = log.find(": " + p.account + " sits down");
    if (at == std::string::npos)
        return "?";
    const size_t from = log.rfind("table ", at);
    return log.substr(from, at - from);
}

// Whether the server ended the connection: its end read, or a reset.
bool endedByServer(int fd) {
    char buf[512];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
}

// A player who floods the server is cut off, and its seat is kept as after a dropped connection:
// a bot plays it, the reconnect with its token gets it back and the player settles the round.
TEST(Adversary, AFloodIsCutAndTheSeatWaitsForItsPlayer) {
    ServerProcess server(flags({"--tables", "2"}));
    Player flooder, bob;
    flooder.account = "flooder";
    bob.account = "bob";
    login(flooder, server.port());
    ASSERT_TRUE(pump({&flooder}, [&] { return flooder.dealt.size() == 27; }));
    login(bob, server.port());
    ASSERT_TRUE(pump({&flooder, &bob}, [&] { return bob.dealt.size() == 27; }));
    const std::string tag = seatTag(server, flooder);

    // Keep-alives, chat lines and plays of nothing, as fast as the socket takes them.
    std::vector<uint8_t> flood;
    for (int i = 0; i < 3000; ++i) {
        CommandFrame f = withToken(flooder, makeFrame(Command::KeepAlive, flooder.seatBit));
        if (i % 3 == 1)
            f = withToken(flooder, encode(ChatLine{flooder.seatBit, 0, 0, 0, 0, "spam " + std::to_string(i)}));
        else if (i % 3 == 2)
            f = withToken(flooder, buildPassFrame(flooder.seatBit));
        flood.insert(flood.end(), f.begin(), f.end());
    }
    flooder.conn->sendRaw(flood.data(), flood.size());
    ASSERT_TRUE(logShows(server, {&bob}, "closed: it sends frames faster than")) << server.log();
    ASSERT_TRUE(logShows(server, {&bob}, tag + ": connection lost")) << server.log();
    EXPECT_TRUE(endedByServer(flooder.conn->fd()));

    const uint8_t token0 = flooder.token[0], token1 = flooder.token[1];
    const int settled = flooder.settlements;
    sendReconnect(flooder, server.port(), token0, token1, flooder.resume);
    ASSERT_TRUE(pump({&flooder, &bob}, [&] { return flooder.reconnectAnswer.has_value(); })) << server.log();
    EXPECT_EQ(*flooder.reconnectAnswer, 1);
    ASSERT_TRUE(pump({&flooder, &bob}, [&] { return flooder.settlements > settled && bob.settlements >= 1; }))
        << server.log();
    EXPECT_TRUE(server.running());
}

// A seated player who sends and never reads: once more than the limit waits for it, the server
// closes the connection instead of holding on to everything, and the seat waits for a reconnect.
TEST(Adversary, AReaderThatNeverReadsIsCutWhenItsQueueGrowsPastTheLimit) {
    ServerProcess server(flags({"--tables", "2", "--max-queued-kib", "32", "--max-frames-per-second", "0"}));
    Player sloth;
    sloth.account = "sloth";
    login(sloth, server.port());
    ASSERT_TRUE(pump({&sloth}, [&] { return sloth.dealt.size() == 27; }));
    const std::string tag = seatTag(server, sloth);
    const long before = residentKiB(server.pid());

    // Every line comes back to the sender: 22 MB for a reader that takes none of it, far more than
    // the buffers between can hold.
    std::vector<uint8_t> lines;
    for (int i = 0; i < 80'000; ++i) {
        CommandFrame f = withToken(sloth, encode(ChatLine{sloth.seatBit, 0, 0, 0, 0, "line " + std::to_string(i)}));
        lines.insert(lines.end(), f.begin(), f.end());
    }
    sloth.conn->sendRaw(lines.data(), lines.size());
    Player watcher;  // pump needs a connection to wait on
    watcher.account = "watcher";
    login(watcher, server.port());
    ASSERT_TRUE(logShows(server, {&watcher}, "bytes wait for it unread")) << server.log();
    ASSERT_TRUE(logShows(server, {&watcher}, tag + ": connection lost")) << server.log();
    // The queue stopped at the limit: what the buffers could not take, some 18 MB, never lay in
    // the server (the sanitizers' own bookkeeping grows the process a little too).
    EXPECT_LT(residentKiB(server.pid()) - before, 8 * 1024);

    // The frames read before the cut are gone with the connection; the reconnect resends the round.
    sendReconnect(sloth, server.port(), sloth.token[0], sloth.token[1], sloth.resume);
    ASSERT_TRUE(pump({&sloth}, [&] { return sloth.reconnectAnswer.has_value(); })) << server.log();
    EXPECT_EQ(*sloth.reconnectAnswer, 1);
    const int settled = sloth.settlements;
    ASSERT_TRUE(pump({&sloth}, [&] { return sloth.settlements > settled; })) << server.log();
}

// Connections that never log in are held up to the limit; beyond it each is closed as it comes,
// and once they go a login is taken again.
TEST(Adversary, ConnectionsWaitingWithoutASeatAreHeldUpToTheLimit) {
    constexpr int kLimit = 40, kIdle = 300;
    ServerProcess server(flags({"--tables", "2", "--threads", "2", "--max-waiting", std::to_string(kLimit)}));
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < kIdle; ++i)
        idle.push_back(std::make_unique<Connection>(server.port()));
    // The server closes all but the limit's worth; poll until it has closed that many.
    std::set<size_t> ended;
    for (int round = 0; round < 400 && ended.size() < size_t(kIdle - kLimit); ++round) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < idle.size(); ++i)
            if (!ended.count(i)) {
                fds.push_back({idle[i]->fd(), POLLIN, 0});
                which.push_back(i);
            }
        if (poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        for (size_t k = 0; k < fds.size(); ++k)
            if (fds[k].revents && endedByServer(fds[k].fd))
                ended.insert(which[k]);
    }
    EXPECT_EQ(ended.size(), size_t(kIdle - kLimit)) << server.log();
    EXPECT_EQ(occurrences(server.log(), "connections wait without a seat already"), size_t(kIdle - kLimit));
    // The ones held are still open.
    for (size_t i = 0; i < idle.size(); ++i)
        if (!ended.count(i))
            EXPECT_FALSE(endedByServer(idle[i]->fd())) << i;

    // While the idle ones hold every place, a login is refused at the door; once they are gone it is
    // taken and played.
    Player late;
    late.account = "late";
    login(late, server.port());
    ASSERT_TRUE(pump({&late}, [&] { return late.conn->finished(); }));
    EXPECT_FALSE(late.loggedIn);
    idle.clear();
    Player alice;
    alice.account = "alice";
    for (int attempt = 0; attempt < 50 && !alice.loggedIn; ++attempt) {
        login(alice, server.port());
        pump({&alice}, [&] { return alice.loggedIn || alice.conn->finished(); }, 5000);
    }
    ASSERT_TRUE(alice.loggedIn) << server.log();
    ASSERT_TRUE(pump({&alice}, [&] { return alice.settlements >= 1; })) << server.log();
}

// Everything else at once, each against a table or the door, while players play on four tables
// (one of them a cheater, one a player whose connection dies in the middle of a frame and comes
// back): every table settles rounds, nobody's seat is taken, the server runs on.
TEST(Adversary, CheatsAndBadLoginsLeaveEveryTablePlaying) {
    ServerProcess server(flags({"--tables", "4"}));
    Player alice, bob, cheater, ghost;
    alice.account = "alice";
    bob.account = "bob";
    cheater.account = "cheater";
    ghost.account = "ghost";
    for (Player* p : {&alice, &bob, &cheater, &ghost}) {
        login(*p, server.port());
        ASSERT_TRUE(pump({&alice, &bob, &cheater, &ghost}, [&] { return p->dealt.size() == 27; })) << p->account;
    }
    // The ghost sends half a frame in the middle of its round and is gone: its seat waits for it.
    const CommandFrame keepAlive = withToken(ghost, makeFrame(Command::KeepAlive, ghost.seatBit));
    ghost.conn->sendRaw(keepAlive.data(), kFrameSize / 2);
    ghost.conn->close();
    ASSERT_TRUE(logShows(server, {&alice, &bob, &cheater}, seatTag(server, ghost) + ": connection lost"));
    sendReconnect(ghost, server.port(), ghost.token[0], ghost.token[1], ghost.resume);
    ASSERT_TRUE(pump({&alice, &bob, &cheater, &ghost}, [&] { return ghost.reconnectAnswer.has_value(); }));
    EXPECT_EQ(*ghost.reconnectAnswer, 1);
    std::vector<Player*> honest = {&alice, &bob, &cheater, &ghost};
    const long before = residentKiB(server.pid());

    // The cheater, on each of its turns: a card it does not hold, its play under another seat's
    // bit, a garbled play, a command no client sends, a play of a card another seat holds... and
    // between turns a play out of turn; then its own play, which must be the one that counts.
    int turns = 0;
    cheater.beforePlay = [&](Player& p, const CommandFrame& own) {
        ++turns;
        std::set<int> held;
        for (CardCode c : p.hand)
            held.insert(cardId(c));
        int missing = 0;
        while (held.count(missing))
            ++missing;
        CommandFrame notHeld = own;
        notHeld[15] = kPlayMarker;
        notHeld[17] = 1;
        notHeld[18] = kPlaySingle;
        notHeld[19] = 0;
        notHeld[kPlayCardIdsByte] = static_cast<uint8_t>(missing);
        p.conn->send(notHeld);
        CommandFrame wrongSeat = own;
        wrongSeat[kSeatByte] = static_cast<uint8_t>(p.seatBit == 1 ? 2 : 1);
        p.conn->send(wrongSeat);
        CommandFrame garbled = own;
        for (size_t i = 15; i < 80; ++i)
            garbled[i] = static_cast<uint8_t>(i * 53 + static_cast<size_t>(turns));
        p.conn->send(garbled);
        CommandFrame serverOnly = own;
        serverOnly[kCommandByte] = commandByte(Command::Deal);
        p.conn->send(serverOnly);
        return true;
    };

    // At the door: half a login and gone; a second login of a seated account; reconnects with a
    // wrong token, with another account's token, and for an account seated nowhere; plug-in
    // requests and a chat line from connections with no seat.
    {
        Connection half(server.port());
        const CommandFrame login = buildLoginFrame("halfway", "pw").frame.value();
        half.sendRaw(login.data(), 100);
    }
    Player twice;
    twice.account = "alice";
    login(twice, server.port());
    ASSERT_TRUE(pump({&alice, &bob, &cheater, &ghost, &twice}, [&] { return twice.conn->finished(); }));
    EXPECT_FALSE(twice.loggedIn);

    struct Reconnect {
        const char* account;
        const Player* tokenOf;
        uint8_t flip;  // xor on the token's first byte
    };
    const Reconnect reconnects[] = {
        {"alice", &alice, 0x5A},   // her account, a wrong token
        {"bob", &alice, 0},        // another seated account's token
        {"mallory", &alice, 0},    // seated nowhere, with a live token
        {"alice", &cheater, 0},    // a player's token for another seat
    };
    for (const Reconnect& r : reconnects) {
        Player thief;
        thief.account = r.account;
        sendReconnect(thief, server.port(), static_cast<uint8_t>(r.tokenOf->token[0] ^ r.flip), r.tokenOf->token[1],
                      r.tokenOf->resume);
        ASSERT_TRUE(pump({&alice, &bob, &cheater, &ghost, &thief}, [&] { return thief.reconnectAnswer.has_value(); }))
            << r.account;
        EXPECT_NE(*thief.reconnectAnswer, 1) << r.account;
        EXPECT_TRUE(pump({&alice, &bob, &cheater, &ghost, &thief}, [&] { return thief.conn->finished(); })) << r.account;
    }

    Player stranger;
    stranger.account = "stranger";
    stranger.conn = std::make_unique<Connection>(server.port());
    const PropRequest requests[] = {{kPropKindBuy, 7, 1, 5, 0, 0, 0}, {kPropKindUse, 8, 2, 0, 0, 3, 0},
                                    {kPropKindDeposit, 9, 0, 0, 1000, 0, 0}, {kPropKindHello, 10, 0, 0, 0, 0, 0}};
    for (const PropRequest& r : requests)
        stranger.conn->send(encode(r));
    stranger.conn->send(encode(ChatLine{1, 0, 0, 0, 0, "hello from nowhere"}));
    ASSERT_TRUE(pump({&alice, &bob, &cheater, &ghost, &stranger},
                     [&] { return stranger.received.size() >= std::size(requests) + 1; }));
    for (size_t i = 0; i < std::size(requests); ++i) {
        ASSERT_EQ(stranger.received[i][kCommandByte], commandByte(Command::PluginB)) << i;
        const PropRefused refused = decodePropRefused(stranger.received[i]);
        EXPECT_EQ(refused.reason, PropRefusal::NotSeated) << i;
        EXPECT_EQ(refused.number, requests[i].number) << i;
    }
    EXPECT_EQ(stranger.received.back()[kCommandByte], commandByte(Command::Chat));
    EXPECT_FALSE(stranger.loggedIn);

    // Every table settles rounds; of the cheater's frames only its own plays counted.
    ASSERT_TRUE(pump(honest, [&] {
        return std::all_of(honest.begin(), honest.end(), [](const Player* p) { return p->settlements >= 2; });
    })) << server.log();
    EXPECT_GE(turns, 2);
    std::set<int> dealt;
    size_t cheaterPlays = 0;
    for (const CommandFrame& f : cheater.received) {
        if (f[kCommandByte] == commandByte(Command::Deal)) {
            const Deal d = decodeDeal(f);
            if (d.cards.size() == kHandSlots) {
                dealt.clear();
                for (CardCode c : d.cards)
                    dealt.insert(cardId(c));
            }
        } else if (f[kCommandByte] == commandByte(Command::Play)) {
            const PlayReport r = decodePlayReport(f);
            for (CardCode c : r.cards) {
                // Its own seat plays its own cards only, and no other seat ever plays them.
                EXPECT_EQ(dealt.count(cardId(c)) == 1, r.seatBit == cheater.seatBit) << int(cardId(c));
                cheaterPlays += r.seatBit == cheater.seatBit;
            }
        }
    }
    EXPECT_GT(cheaterPlays, 0u);
    EXPECT_GE(occurrences(server.log(), "refused"), size_t(turns) * 4);
    for (const Player* p : honest)
        EXPECT_TRUE(p->conn->open() && !p->conn->peerClosed()) << p->account;
    for (const Player* p : {&alice, &bob, &cheater})
        EXPECT_EQ(occurrences(server.log(), seatTag(server, *p) + ": connection lost"), 0u) << p->account;
    EXPECT_EQ(occurrences(server.log(), seatTag(server, ghost) + ": connection lost"), 1u);
    EXPECT_EQ(occurrences(server.log(), "sends frames faster"), 0u);
    EXPECT_EQ(occurrences(server.log(), "bytes wait for it unread"), 0u);
    EXPECT_LT(residentKiB(server.pid()) - before, 32 * 1024);
    EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace vexal::server::testing
