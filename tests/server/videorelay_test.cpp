// The video relay over real loopback sockets: in-process on a port of its own with a made-up
// seating, and inside vexal-server against the game's own logins.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "server/videorelay.h"
#include "videoclient.h"
#include "wireclient.h"

namespace vexal::server::testing {
namespace {

using namespace videowire;

// A fixed seating. Alice, bob and carol share the first value 1, dave alone has 2, and each has a
// token of its own from which its credential is made.
class Seats : public SeatLookup {
public:
    std::map<std::string, SeatedAt> seats = {
        {"alice", {1, 0x1111}}, {"bob", {1, 0x2222}}, {"carol", {1, 0x3333}}, {"dave", {2, 0x4444}}};
    std::optional<SeatedAt> seatOf(const std::string& account) const override {
        // An account not in the map gives nullopt.
        auto it = seats.find(account);
        if (it == seats.end())
            return std::nullopt;
        return it->second;
    }
};

// Splits a 16-bit token into its high and low byte; for example 0x2222 gives
// sessionCredential(0x22, 0x22), which is bob's credential and is used below as a wrong one for
// alice.
std::string credentialOf(uint16_t token) { return sessionCredential(token >> 8, token & 0xFF); }

// Reads until a message `wanted` accepts; the ones passed on the way are given back.
template <typename Wanted>
std::vector<Message> readUntil(VideoClient& c, Wanted wanted) {
    std::vector<Message> passed;
    // The loop ends when next() gives nothing, meaning the connection closed or went quiet. The
    // accepted message itself is not returned to the caller.
    while (std::optional<Message> m = c.next()) {
        if (wanted(*m))
            return passed;
        passed.push_back(std::move(*m));
    }
    ADD_FAILURE() << "the relay closed the connection or fell silent";
    return passed;
}

bool isFrame(const Message& m) {
    auto* p = std::get_if<Payload>(&m);
    return p && p->kind == PayloadKind::Frame;
}

// seats and log are declared before relay, so the relay is destroyed before the seating and logger
// it was given.
struct RelayFixture : ::testing::Test {
    std::ostringstream logText;
    Logger log{&logText, LogLevel::Debug};
    Seats seats;
    std::unique_ptr<VideoRelay> relay;

    void start(RelayLimits limits = {}) {
        // The relay is created with port 0, and clients connect to whatever relay->port() reports.
        relay = std::make_unique<VideoRelay>(0, seats, log, limits);
        relay->start();
    }
    std::unique_ptr<VideoClient> login(const std::string& account, int receiveBuffer = 0) {
        // seats.at throws for an account not in the seating, so only seated accounts can log in
        // here. The client is returned even when the login is refused, so the test can go on.
        auto c = std::make_unique<VideoClient>(relay->port(), receiveBuffer);
        c->send(Login{kVersion, 3, account, credentialOf(seats.seats.at(account).token)});
        std::optional<Message> answer = c->next();
        EXPECT_EQ(answer, std::optional<Message>(LoginAnswer{LoginResult::Accepted})) << account;
        return c;
    }
    // Opens the two slots to the others and waits until both are open on both sides.
    static void pair(VideoClient& c, const std::string& first, const std::string& second) {
        c.send(Open{3, first});
        c.send(Open{2, second});
        int both = 0;
        readUntil(c, [&](const Message& m) {
            auto* s = std::get_if<SlotState>(&m);
            return s && s->state == kSlotBothSides && ++both == 2;
        });
    }
};

TEST_F(RelayFixture, ThreePlayersOfATableSeeEachOthersPicturesAndAnotherTableCannotReachThem) {
    start();
    auto alice = login("alice");
    auto bob = login("bob");
    auto carol = login("carol");
    auto dave = login("dave");
    // Each of the three opens slot 3 and slot 2 to the other two; `table` below records the same
    // slot-to-peer map for checking.
    alice->send(Open{3, "bob"});
    alice->send(Open{2, "carol"});
    bob->send(Open{3, "alice"});
    bob->send(Open{2, "carol"});
    carol->send(Open{3, "alice"});
    carol->send(Open{2, "bob"});
    struct Seat {
        VideoClient* client;
        std::string name;
        std::map<uint8_t, std::string> slots;
    };
    std::vector<Seat> table = {{alice.get(), "alice", {{3, "bob"}, {2, "carol"}}},
                               {bob.get(), "bob", {{3, "alice"}, {2, "carol"}}},
                               {carol.get(), "carol", {{3, "alice"}, {2, "bob"}}}};
    for (Seat& s : table) {
        std::set<uint8_t> open;
        // A slot counts as open only once both sides have opened it, and its reported peer must
        // match the map for that slot.
        readUntil(*s.client, [&](const Message& m) {
            auto* st = std::get_if<SlotState>(&m);
            if (st && st->state == kSlotBothSides) {
                EXPECT_EQ(s.slots.at(st->slot), st->user) << s.name;
                open.insert(st->slot);
            }
            return open.size() == 2;
        });
    }
    // Each sends a picture naming itself on both slots; each sees the other two, each on the slot
    // it holds for the sender.
    for (Seat& s : table)
        for (uint8_t slot : {2, 3})
            s.client->send(Payload{PayloadKind::Frame, slot, Bytes(s.name.begin(), s.name.end())});
    for (Seat& s : table) {
        std::set<std::string> seen;
        readUntil(*s.client, [&](const Message& m) {
            if (auto* p = std::get_if<Payload>(&m)) {
                // Each picture carries its sender's name, so the receiver can check that it
                // arrived on the slot it holds for that sender.
                const std::string from(p->bytes.begin(), p->bytes.end());
                EXPECT_EQ(s.slots.at(p->slot), from) << s.name;
                seen.insert(from);
            }
            return seen.size() == 2;
        });
    }

    // Dave sits at another table: his slot to alice is refused and his picture goes nowhere.
    dave->send(Open{3, "alice"});
    // Alice is seated elsewhere, so dave's slot is answered as free at once.
    EXPECT_EQ(dave->next(), std::optional<Message>(SlotState{3, kSlotFree, "alice"}));
    dave->send(Payload{PayloadKind::Frame, 3, {'d'}});
    dave->send(Open{3, "alice"});  // its answer shows the picture before it was handled
    EXPECT_EQ(dave->next(), std::optional<Message>(SlotState{3, kSlotFree, "alice"}));
    carol->send(Payload{PayloadKind::Frame, 3, {'c'}});
    // Carol's slot 3 is her slot to alice. If dave's 'd' had reached alice, it would come before
    // the 'c', so 'c' being alice's very next message shows that dave's picture went nowhere.
    std::optional<Message> next = alice->next();
    ASSERT_TRUE(next && isFrame(*next));
    EXPECT_EQ(std::get<Payload>(*next).bytes, Bytes{'c'});
}

TEST_F(RelayFixture, AWrongCredentialIsRefusedAndTheConnectionClosed) {
    start();
    // One credential is well formed but belongs to bob's token, and the other is not a credential
    // at all; both must be refused.
    for (const std::string& credential : {credentialOf(0x2222), std::string("nope")}) {
        VideoClient c(relay->port());
        c.send(Login{kVersion, 3, "alice", credential});
        EXPECT_EQ(c.next(), std::optional<Message>(LoginAnswer{LoginResult::Refused})) << credential;
        EXPECT_TRUE(c.closedByRelay()) << credential;
    }
    // After the refusals, alice can still log in with her own credential.
    EXPECT_TRUE(login("alice"));
}

TEST_F(RelayFixture, ASlowReaderLosesPicturesNotTheFormatAndTheQueueStaysBounded) {
    RelayLimits limits;
    limits.frameQueueBytes = 64 * 1024;
    limits.socketSendBuffer = 16 * 1024;
    start(limits);
    auto alice = login("alice");
    // Bob's small receive buffer, together with the 16 KB send buffer and the 64 KB queue, makes
    // the relay's queue fill quickly.
    auto bob = login("bob", 4 * 1024);
    alice->send(Open{3, "bob"});
    bob->send(Open{3, "alice"});
    readUntil(*alice, [](const Message& m) {
        auto* s = std::get_if<SlotState>(&m);
        return s && s->state == kSlotBothSides;
    });
    // Bob reads nothing while 40 MB of pictures come for him, far beyond every buffer between.
    constexpr int kFrames = 2000;
    // 2000 frames of 20 KB each come to 40,960,000 bytes.
    constexpr size_t kFrameSize = 20 * 1024;
    for (int i = 0; i < kFrames; ++i) {
        Bytes frame(kFrameSize, static_cast<uint8_t>(i));
        // The first two bytes hold the number of the frame, high byte first, and the rest is
        // filled with its low byte. For example, frame 300 starts 1, 44 and is filled with 44.
        frame[0] = static_cast<uint8_t>(i >> 8);
        frame[1] = static_cast<uint8_t>(i);
        alice->send(Payload{PayloadKind::Frame, 3, frame});
    }
    // readUntil stops at this Format message, so the test only ends if the Format is never
    // dropped.
    alice->send(Payload{PayloadKind::Format, 3, {'f', 'm', 't'}});

    int received = 0;
    int last = -1;
    readUntil(*bob, [&](const Message& m) {
        auto* p = std::get_if<Payload>(&m);
        if (!p)
            return false;
        if (p->kind == PayloadKind::Format)
            return true;
        // Whole pictures, in the order sent, some left out.
        EXPECT_EQ(p->bytes.size(), kFrameSize);
        // Frame 300 gives 1 << 8 | 44 = 300; its last byte must then be 44, which shows the frame
        // arrived whole.
        const int seq = p->bytes[0] << 8 | p->bytes[1];
        // Strictly increasing, so frames come in order and none is repeated.
        EXPECT_GT(seq, last);
        EXPECT_EQ(p->bytes[kFrameSize - 1], static_cast<uint8_t>(seq));
        last = seq;
        ++received;
        return false;
    });
    const RelayStats stats = relay->stats();
    EXPECT_LT(received, kFrames);
    // Each of the 2000 frames is either counted as dropped or was received by bob, never both and
    // never neither.
    EXPECT_EQ(stats.dropped + static_cast<uint64_t>(received), static_cast<uint64_t>(kFrames));
    // At most the bound, or one picture alone, plus the format that was never dropped.
    EXPECT_LE(stats.peakQueueBytes, limits.frameQueueBytes + 64);
}

TEST_F(RelayFixture, MalformedAndOversizedMessagesCloseTheConnectionAndTheRelayGoesOn) {
    start();
    auto bob = login("bob");
    // As the third case shows, a message is a 4-byte length, lowest byte first, counting the bytes
    // after it; that length is followed by the kind.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"oversized length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"unknown kind", {1, 0, 0, 0, 0xEE}},
        {"name past the message", {4, 0, 0, 0, static_cast<uint8_t>(Kind::Open), 1, 60, 'x'}},
        {"picture before the login", encode(Payload{PayloadKind::Frame, 1, Bytes(1000)}).value()},
    };
    // Each case gets a new connection that has not logged in, and each must be closed by the
    // relay.
    for (const auto& [what, bytes] : cases) {
        VideoClient c(relay->port());
        c.sendRaw(bytes);
        EXPECT_TRUE(c.closedByRelay()) << what;
    }
    // A logged-in client sending a frame too large to be one.
    auto alice = login("alice");
    // The length 0x00100000 is 1,048,576 bytes. Only the header is sent, so the relay has to close
    // on the declared length alone.
    Bytes huge = {0, 0, 0x10, 0, static_cast<uint8_t>(Kind::Frame), 3};
    alice->sendRaw(huge);
    EXPECT_TRUE(alice->closedByRelay());
    // Half a message, then the client goes.
    {
        // The client is destroyed at the end of this block, closing its socket in the middle of a
        // message.
        VideoClient c(relay->port());
        Bytes half = encode(Login{kVersion, 3, "carol", credentialOf(0x3333)}).value();
        half.resize(half.size() / 2);
        c.sendRaw(half);
    }
    // Bob never noticed, and the relay still takes logins.
    bob->send(Open{3, "carol"});
    // Carol has not logged in, so bob's slot is open on his side only; this being bob's next
    // message shows that none of the closes above reached him.
    EXPECT_EQ(bob->next(), std::optional<Message>(SlotState{3, kSlotOneSide, "carol"}));
    EXPECT_TRUE(login("carol"));
}

TEST_F(RelayFixture, AConnectionThatNeverLogsInIsClosed) {
    RelayLimits limits;
    // A 200 ms limit lets the test see the close quickly.
    limits.loginLimit = std::chrono::milliseconds(200);
    start(limits);
    VideoClient silent(relay->port());
    EXPECT_TRUE(silent.closedByRelay());
}

TEST(VideoRelayInTheServer, LogsInWithTheGameSessionsTokenOnly) {
    const uint16_t videoPort = freePort();
    ServerProcess server({"--tables", "1", "--bot-wait", "off", "--video-port", std::to_string(videoPort)});
    Player p;
    p.account = "alice";
    login(p, server.port());
    // The game sends its session token after login, and the token is all zero until then.
    ASSERT_TRUE(pump({&p}, [&] { return (p.token[0] | p.token[1]) != 0; }));

    VideoClient wrong(videoPort);
    // The same token with the lowest bit of its second byte flipped must be refused.
    wrong.send(Login{kVersion, 3, "alice", sessionCredential(p.token[0], static_cast<uint8_t>(p.token[1] ^ 1))});
    EXPECT_EQ(wrong.next(), std::optional<Message>(LoginAnswer{LoginResult::Refused}));
    VideoClient stranger(videoPort);
    // The right token with an account that did not log in to the game must also be refused.
    stranger.send(Login{kVersion, 3, "mallory", sessionCredential(p.token[0], p.token[1])});
    EXPECT_EQ(stranger.next(), std::optional<Message>(LoginAnswer{LoginResult::Refused}));
    VideoClient right(videoPort);
    right.send(Login{kVersion, 3, "alice", sessionCredential(p.token[0], p.token[1])});
    EXPECT_EQ(right.next(), std::optional<Message>(LoginAnswer{LoginResult::Accepted}));
}

}  // namespace
}  // namespace vexal::server::testing
