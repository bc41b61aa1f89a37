// The video relay's decisions without sockets: logins checked against where the account sits,
// slots paired by account within one table, pictures forwarded only between paired slots, and
// every fault closing the one connection.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "server/videohub.h"
#include "server/videoqueue.h"

namespace vexal::server {
namespace {

using namespace videowire;

class Seats : public SeatLookup {
public:
    std::map<std::string, SeatedAt> seats;
    std::optional<SeatedAt> seatOf(const std::string& account) const override {
        auto it = seats.find(account);
        if (it == seats.end())
            return std::nullopt;
        return it->second;
    }
};

class Outbox : public VideoOutbox {
public:
    struct Sent {
        Message message;
        bool droppable;
    };
    std::map<int64_t, std::vector<Sent>> sent;
    std::set<int64_t> closed;
    void send(int64_t conn, std::vector<uint8_t> bytes, bool droppable) override {
        Reader r;
        r.feed(bytes);
        std::optional<Message> m = r.next();
        ASSERT_TRUE(m) << "the hub sent bytes nobody can read";
        ASSERT_FALSE(r.next());
        sent[conn].push_back({std::move(*m), droppable});
    }
    void close(int64_t conn) override { closed.insert(conn); }
    // What a connection was sent since the last look.
    std::vector<Message> take(int64_t conn) {
        std::vector<Message> out;
        for (Sent& s : sent[conn])
            out.push_back(std::move(s.message));
        sent[conn].clear();
        return out;
    }
};

std::vector<Message> just(Message m) { return {std::move(m)}; }

struct HubFixture : ::testing::Test {
    std::ostringstream logText;
    Logger log{&logText, LogLevel::Debug};
    Seats seats;
    Outbox out;
    VideoHub hub{seats, out, log};

    HubFixture() {
        seats.seats = {{"alice", {1, 0x1111}}, {"bob", {1, 0x2222}}, {"carol", {1, 0x3333}},
                       {"dave", {2, 0x4444}}};
    }
    void put(int64_t conn, const Message& m) { hub.received(conn, wire(m)); }
    static Bytes wire(const Message& m) { return encode(m).value(); }
    // Connects and logs in with the account's own credential; the answer is taken.
    void login(int64_t conn, const std::string& account) {
        hub.connected(conn);
        const SeatedAt s = seats.seats.at(account);
        put(conn, Login{kVersion, 3, account, sessionCredential(s.token >> 8, s.token & 0xFF)});
        std::vector<Message> answer = out.take(conn);
        ASSERT_FALSE(answer.empty());
        ASSERT_EQ(answer.front(), Message(LoginAnswer{LoginResult::Accepted})) << account;
        // Whatever follows (calls from those who came first) stays for the test to read.
        answer.erase(answer.begin());
        for (Message& m : answer)
            out.sent[conn].push_back({std::move(m), false});
    }
};

TEST_F(HubFixture, SlotsPairByAccountAndPicturesFlowOnlyBetweenPairedSlots) {
    login(1, "alice");
    // Bob has not come yet: alice's side alone is open, and what she sends goes nowhere.
    put(1, Open{3, "bob"});
    EXPECT_EQ(out.take(1), just(SlotState{3, kSlotOneSide, "bob"}));
    put(1, Payload{PayloadKind::Frame, 3, {1}});
    EXPECT_EQ(hub.unpaired(), 1u);

    // Bob logs in and is told alice waits; his slot back pairs the two.
    login(2, "bob");
    EXPECT_EQ(out.take(2), just(Calling{"alice"}));
    put(2, Open{2, "alice"});
    EXPECT_EQ(out.take(2), just(SlotState{2, kSlotBothSides, "alice"}));
    EXPECT_EQ(out.take(1), just(SlotState{3, kSlotBothSides, "bob"}));

    // Alice's slot 3 arrives as bob's slot 2, and the other way round; pictures may be dropped
    // on the way, the capture's format may not.
    put(1, Payload{PayloadKind::Format, 3, {9, 9}});
    put(1, Payload{PayloadKind::Frame, 3, {1, 2, 3}});
    put(2, Payload{PayloadKind::Frame, 2, {4}});
    ASSERT_EQ(out.sent[2].size(), 2u);
    EXPECT_EQ(out.sent[2][0].message, Message(Payload{PayloadKind::Format, 2, {9, 9}}));
    EXPECT_FALSE(out.sent[2][0].droppable);
    EXPECT_EQ(out.sent[2][1].message, Message(Payload{PayloadKind::Frame, 2, {1, 2, 3}}));
    EXPECT_TRUE(out.sent[2][1].droppable);
    EXPECT_EQ(out.take(1), just(Payload{PayloadKind::Frame, 3, {4}}));
    out.take(2);

    // Bob gives his slot up: alice's side is still open, nothing of hers reaches him.
    put(2, Close{2});
    EXPECT_EQ(out.take(1), just(SlotState{3, kSlotOneSide, "bob"}));
    put(1, Payload{PayloadKind::Frame, 3, {5}});
    EXPECT_TRUE(out.take(2).empty());
    // He opens it again on another slot: paired again there.
    put(2, Open{1, "alice"});
    EXPECT_EQ(out.take(2), just(SlotState{1, kSlotBothSides, "alice"}));
    EXPECT_EQ(out.take(1), just(SlotState{3, kSlotBothSides, "bob"}));

    // Alice logs out: bob's side stays open alone, and alice's connection closes.
    put(1, Logout{});
    EXPECT_TRUE(out.closed.count(1));
    EXPECT_EQ(out.take(2), just(SlotState{1, kSlotOneSide, "alice"}));
    EXPECT_FALSE(out.closed.count(2));
}

TEST_F(HubFixture, ThreePlayersOfATableReachEachOtherAndNobodyElse) {
    const std::vector<std::string> names = {"alice", "bob", "carol"};
    for (int i = 0; i < 3; ++i)
        login(i + 1, names[i]);
    login(4, "dave");
    // Each opens slots to the other two, from the last down, as the table picks them.
    for (int i = 0; i < 3; ++i) {
        int slot = 3;
        for (int j = 0; j < 3; ++j)
            if (j != i)
                put(i + 1, Open{static_cast<uint8_t>(slot--), names[j]});
    }
    // Dave, at another table, may not open a slot to alice, nor she to him.
    put(4, Open{3, "alice"});
    EXPECT_EQ(out.take(4).back(), Message(SlotState{3, kSlotFree, "alice"}));
    put(1, Open{1, "dave"});
    EXPECT_EQ(out.take(1).back(), Message(SlotState{1, kSlotFree, "dave"}));
    // Nor may anyone reach a bot's seat, an account sitting nowhere, or himself.
    for (const char* nobody : {"电脑2", "", "alice"}) {
        put(1, Open{1, nobody});
        EXPECT_EQ(out.take(1).back(), Message(SlotState{1, kSlotFree, nobody})) << nobody;
    }
    for (int i = 1; i <= 4; ++i)
        out.take(i);

    for (int i = 0; i < 3; ++i)
        for (uint8_t slot : {2, 3})
            put(i + 1, Payload{PayloadKind::Frame, slot, {static_cast<uint8_t>(i)}});
    put(4, Payload{PayloadKind::Frame, 3, {9}});
    for (int i = 0; i < 3; ++i) {
        std::multiset<uint8_t> from;
        for (const Message& m : out.take(i + 1))
            from.insert(std::get<Payload>(m).bytes.at(0));
        std::multiset<uint8_t> others;
        for (int j = 0; j < 3; ++j)
            if (j != i)
                others.insert(static_cast<uint8_t>(j));
        EXPECT_EQ(from, others) << names[i];
    }
    EXPECT_TRUE(out.take(4).empty());
}

TEST_F(HubFixture, ALoginNeedsTheSeatAndTheTokenOfItsGameSession) {
    struct Case {
        const char* what;
        Login login;
        LoginResult answer;
    };
    const Case cases[] = {
        {"another session's token", {kVersion, 3, "alice", "2222"}, LoginResult::Refused},
        {"seated nowhere", {kVersion, 3, "zed", "1111"}, LoginResult::Refused},
        {"no credential", {kVersion, 3, "alice", ""}, LoginResult::Refused},
        {"credential not hex", {kVersion, 3, "alice", "11x1"}, LoginResult::Refused},
        {"newer protocol", {kVersion + 1, 3, "alice", "1111"}, LoginResult::UnknownVersion},
    };
    int64_t conn = 10;
    for (const Case& c : cases) {
        hub.connected(++conn);
        put(conn, c.login);
        EXPECT_EQ(out.take(conn), just(LoginAnswer{c.answer})) << c.what;
        EXPECT_TRUE(out.closed.count(conn)) << c.what;
        EXPECT_FALSE(hub.loggedIn(conn)) << c.what;
    }
    hub.connected(++conn);
    put(conn, Login{kVersion, 3, "alice", "1111"});
    EXPECT_EQ(out.take(conn), just(LoginAnswer{LoginResult::Accepted}));
    EXPECT_TRUE(hub.loggedIn(conn));
}

TEST_F(HubFixture, AFaultClosesOnlyTheFaultyConnectionAndEndsItsPairs) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"open beyond the slots", wire(Open{4, "bob"})},
        {"picture on slot 0", wire(Payload{PayloadKind::Frame, 0, {1}})},
        {"close beyond the slots", wire(Close{9})},
        {"a second login", wire(Login{kVersion, 3, "alice", "1111"})},
        {"a message only the relay sends", wire(SlotState{1, 15, "bob"})},
        {"an oversized length", {0xFF, 0xFF, 0xFF, 0x7F, 10}},
        {"garbage", {3, 0, 0, 0, 42, 42, 42}},
    };
    login(2, "bob");
    int64_t conn = 100;
    for (const Case& c : cases) {
        ++conn;
        login(conn, "alice");
        put(conn, Open{3, "bob"});
        put(2, Open{1, "alice"});
        out.take(conn);
        out.take(2);
        hub.received(conn, c.bytes);
        EXPECT_TRUE(out.closed.count(conn)) << c.what;
        EXPECT_FALSE(hub.loggedIn(conn)) << c.what;
        // Bob's side is left open alone, and he stays.
        EXPECT_EQ(out.take(2), just(SlotState{1, kSlotOneSide, "alice"})) << c.what;
        EXPECT_FALSE(out.closed.count(2)) << c.what;
        // Whatever comes after the fault is not read.
        put(conn, Payload{PayloadKind::Frame, 3, {1}});
        EXPECT_TRUE(out.take(2).empty()) << c.what;
        hub.disconnected(conn);
    }
    // Before a login only a login is read.
    hub.connected(200);
    put(200, Open{1, "bob"});
    EXPECT_TRUE(out.closed.count(200));
    EXPECT_TRUE(out.take(200).empty());
}

TEST_F(HubFixture, TheNewestLoginOfAnAccountWins) {
    login(1, "alice");
    login(2, "bob");
    put(1, Open{3, "bob"});
    put(2, Open{3, "alice"});
    out.take(2);
    // Alice's table logs in again with the old connection still there (its logout never came).
    login(3, "alice");
    EXPECT_TRUE(out.closed.count(1));
    EXPECT_EQ(out.take(2), just(SlotState{3, kSlotOneSide, "alice"}));
    // Bob still wants alice: the new connection is called and pairs again.
    EXPECT_EQ(out.take(3), just(Calling{"bob"}));
    put(3, Open{3, "bob"});
    EXPECT_EQ(out.take(2), just(SlotState{3, kSlotBothSides, "alice"}));
    // The old connection's end changes nothing for the new one.
    hub.disconnected(1);
    put(2, Payload{PayloadKind::Frame, 3, {7}});
    EXPECT_EQ(out.take(3).back(), Message(Payload{PayloadKind::Frame, 3, {7}}));
}

TEST_F(HubFixture, ACallerWhoMovedToAnotherTableIsNotPassedOn) {
    login(1, "alice");
    put(1, Open{3, "bob"});
    // Between the open and bob's login alice sat down elsewhere.
    seats.seats["alice"].table = 2;
    login(2, "bob");
    EXPECT_TRUE(out.take(2).empty());
}

TEST(VideoSendQueue, PicturesGiveWayWhenTheReaderFallsBehindOtherMessagesDoNot) {
    SendQueue q(100, 300);
    // A picture larger than the bound still goes to a reader that keeps up.
    EXPECT_EQ(q.push(Bytes(150), true), SendQueue::Push::Queued);
    EXPECT_EQ(q.push(Bytes(10), true), SendQueue::Push::Dropped);
    EXPECT_EQ(q.push(Bytes(100), false), SendQueue::Push::Queued);
    EXPECT_EQ(q.push(Bytes(40), false), SendQueue::Push::Queued);
    EXPECT_EQ(q.bytes(), 290u);
    EXPECT_EQ(q.push(Bytes(11), false), SendQueue::Push::Overflow);
    EXPECT_EQ(q.bytes(), 290u);
    EXPECT_EQ(q.dropped(), 1u);
    q.pop(2);
    EXPECT_EQ(q.bytes(), 40u);
    EXPECT_EQ(q.at(0).size(), 40u);
    EXPECT_EQ(q.push(Bytes(40), true), SendQueue::Push::Queued);
    EXPECT_EQ(q.push(Bytes(30), true), SendQueue::Push::Dropped);
    EXPECT_EQ(q.size(), 2u);
}

}  // namespace
}  // namespace vexal::server
