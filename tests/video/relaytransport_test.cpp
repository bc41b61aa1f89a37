// The table's peer transport against the real relay, in-process on a port of its own: logins,
// slots opened by the table's rule or answered for a caller, pictures on the right slot, and the
// ends of a connection. Every event must come from the event loop, never from inside a call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <map>
#include <sstream>

#include "server/videorelay.h"
#include "video/relaytransport.h"

namespace vexal::video {
namespace {

using server::SeatedAt;

class Seats : public server::SeatLookup {
public:
    std::map<std::string, SeatedAt> seats = {{"alice", {1, 0x1111}}, {"bob", {1, 0x2222}}, {"carol", {1, 0x3333}}};
    std::optional<SeatedAt> seatOf(const std::string& account) const override {
        auto it = seats.find(account);
        if (it == seats.end())
            return std::nullopt;
        return it->second;
    }
};

// Waits on the event loop until `done` holds; false when it never does (a guard, not a timing).
template <typename Done>
bool waitUntil(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One player's table: the transport and what it raised.
struct Table : VideoEvents {
    std::string account;
    RelayTransport transport;
    std::vector<int> states;
    std::vector<std::pair<int, int>> slotStates;
    std::vector<std::pair<int, Bytes>> data;
    bool inCall = false;
    bool raisedInCall = false;
    // Players to open slots to once logged in, as the table does; empty: only answer callers.
    std::vector<std::string> others;

    explicit Table(std::string name, int port) : account(std::move(name)) {
        transport.setEvents(this);
        transport.setServer("127.0.0.1", port);
        transport.setSlotCount(kPeerSlots);
    }
    void call(const std::function<void()>& f) {
        inCall = true;
        f();
        inCall = false;
    }
    void login(uint16_t token) {
        call([&] {
            transport.setCredential(videowire::sessionCredential(token >> 8, token & 0xFF));
            transport.login(account);
        });
    }
    void transportStateChanged(int state) override {
        raisedInCall |= inCall;
        states.push_back(state);
        if (state != kTransportLoggedIn)
            return;
        // The table's rule: the slot holding the name, else the last free one.
        for (const std::string& name : others) {
            int slot = slotOf(name);
            for (int k = transport.slotCount(); k >= 1 && slot == 0; --k)
                if (transport.slotState(k) < 1)
                    slot = k;
            if (slot != 0 && transport.slotState(slot) < kSlotConnected)
                transport.connectSlot(slot, name);
        }
    }
    void slotStateChanged(int slot, int state) override {
        raisedInCall |= inCall;
        slotStates.push_back({slot, state});
    }
    void dataReceived(int slot, const Bytes& bytes) override {
        raisedInCall |= inCall;
        data.push_back({slot, bytes});
    }
    void frameCaptured(const Bytes&) override {}

    int slotOf(const std::string& user) const {
        for (int k = 1; k <= transport.slotCount(); ++k)
            if (transport.slotUser(k) == user)
                return k;
        return 0;
    }
    bool established(const std::string& user) const {
        const int k = slotOf(user);
        return k != 0 && transport.slotState(k) == kSlotEstablished;
    }
    bool got(const std::string& text) const {
        for (const auto& [slot, bytes] : data)
            if (std::string(bytes.begin(), bytes.end()) == text)
                return true;
        return false;
    }
};

struct TransportFixture : ::testing::Test {
    std::ostringstream logText;
    server::Logger log{&logText, server::LogLevel::Debug};
    Seats seats;
    std::unique_ptr<server::VideoRelay> relay;

    TransportFixture() {
        relay = std::make_unique<server::VideoRelay>(0, seats, log);
        relay->start();
        // The table always asks for the standard port; the variable points it at this relay.
        qputenv("VEXAL_VIDEO_PORT", QByteArray::number(relay->port()));
    }
    ~TransportFixture() override { qunsetenv("VEXAL_VIDEO_PORT"); }
    std::unique_ptr<Table> table(const std::string& name) { return std::make_unique<Table>(name, kVideoPort); }
    uint16_t token(const std::string& name) { return seats.seats.at(name).token; }
};

TEST_F(TransportFixture, ThreeTablesOpenTheirSlotsAndSeeEachOthersPicturesOnTheRightSlot) {
    const std::vector<std::string> names = {"alice", "bob", "carol"};
    std::vector<std::unique_ptr<Table>> tables;
    for (const std::string& n : names) {
        tables.push_back(table(n));
        EXPECT_EQ(tables.back()->transport.port(), relay->port());
        for (const std::string& o : names)
            if (o != n)
                tables.back()->others.push_back(o);
    }
    for (auto& t : tables)
        t->login(token(t->account));
    ASSERT_TRUE(waitUntil([&] {
        for (auto& t : tables)
            for (const std::string& o : t->others)
                if (!t->established(o))
                    return false;
        return true;
    }));
    for (auto& t : tables) {
        EXPECT_EQ(t->states.front(), kTransportLoggedIn);
        // Two slots, taken from the last down, one per other player.
        EXPECT_EQ(t->slotOf(t->others[0]), 3) << t->account;
        EXPECT_EQ(t->slotOf(t->others[1]), 2) << t->account;
    }
    for (auto& t : tables)
        t->call([&] {
            for (const std::string& o : t->others) {
                const int k = t->slotOf(o);
                t->transport.sendFormat(k, Bytes{'F', static_cast<uint8_t>(t->account[0])});
                t->transport.sendFrame(k, Bytes(t->account.begin(), t->account.end()));
            }
        });
    ASSERT_TRUE(waitUntil([&] {
        for (auto& t : tables)
            if (t->data.size() < 2)
                return false;
        return true;
    }));
    for (auto& t : tables) {
        ASSERT_EQ(t->data.size(), 2u) << t->account;
        for (const auto& [slot, bytes] : t->data) {
            const std::string from(bytes.begin(), bytes.end());
            EXPECT_EQ(t->transport.slotUser(slot), from) << t->account;
            // The format is kept for the slot, not raised as a picture.
            EXPECT_EQ(t->transport.peerFormat(slot), (Bytes{'F', static_cast<uint8_t>(from[0])}));
        }
        EXPECT_FALSE(t->raisedInCall) << t->account;
    }
}

TEST_F(TransportFixture, ACallIsAnsweredOnTheLastFreeSlotAndThePairOpens) {
    auto alice = table("alice");
    auto bob = table("bob");
    alice->others = {"bob"};  // bob's table opens nothing by itself
    bob->login(token("bob"));
    ASSERT_TRUE(waitUntil([&] { return !bob->states.empty(); }));
    alice->login(token("alice"));
    ASSERT_TRUE(waitUntil([&] { return alice->established("bob") && bob->established("alice"); }));
    EXPECT_EQ(bob->slotOf("alice"), 3);
    // Bob answered (14) before both sides were open (15); alice had asked (10) first.
    EXPECT_EQ(bob->slotStates, (std::vector<std::pair<int, int>>{{3, kSlotAnswered}, {3, kSlotEstablished}}));
    EXPECT_EQ(alice->slotStates, (std::vector<std::pair<int, int>>{{3, kSlotConnected}, {3, kSlotEstablished}}));
    bob->call([&] { bob->transport.sendFrame(3, Bytes{'b'}); });
    ASSERT_TRUE(waitUntil([&] { return alice->got("b"); }));

    // Alice gives the slot up: bob's side stays open alone, and her pictures stop at once even
    // if bob's were on their way.
    alice->call([&] { alice->transport.closeSlot(3); });
    EXPECT_EQ(alice->transport.slotState(3), 0);
    EXPECT_EQ(alice->transport.slotUser(3), "");
    bob->call([&] { bob->transport.sendFrame(3, Bytes{'x'}); });
    ASSERT_TRUE(waitUntil([&] { return bob->transport.slotState(3) == kSlotConnected; }));
    // Bob logs out: alice hears nothing more of him, and her transport nothing of itself.
    bob->call([&] { bob->transport.logout(); });
    EXPECT_EQ(bob->transport.state(), kTransportLoggedOut);
    const size_t aliceData = alice->data.size();
    alice->call([&] { alice->transport.connectSlot(3, "bob"); });
    ASSERT_TRUE(waitUntil([&] { return alice->transport.slotState(3) == kSlotConnected; }));
    EXPECT_EQ(alice->data.size(), aliceData);
    EXPECT_FALSE(alice->raisedInCall);
    EXPECT_FALSE(bob->raisedInCall);
}

TEST_F(TransportFixture, ARefusedLoginAndALostRelayAreReportedAsSuch) {
    auto alice = table("alice");
    alice->login(0x9999);
    ASSERT_TRUE(waitUntil([&] { return !alice->states.empty(); }));
    EXPECT_EQ(alice->states, std::vector<int>{kTransportRefused});
    // Asking for a slot while not logged in asks nothing.
    alice->call([&] { alice->transport.connectSlot(3, "bob"); });
    EXPECT_EQ(alice->transport.slotState(3), 0);

    auto bob = table("bob");
    bob->others = {"alice"};
    alice->states.clear();
    alice->login(token("alice"));
    bob->login(token("bob"));
    ASSERT_TRUE(waitUntil([&] { return alice->established("bob"); }));
    relay.reset();
    ASSERT_TRUE(waitUntil([&] { return alice->transport.state() == kTransportLost; }));
    EXPECT_EQ(alice->states.back(), kTransportLost);
    EXPECT_EQ(alice->slotStates.back(), (std::pair<int, int>{3, 0}));
    EXPECT_EQ(alice->transport.slotState(3), 0);
}

// A relay that logs the table in, opens slot 3 to bob at once and then reads nothing more.
TEST(RelayTransportBacklog, PicturesAreLeftOutWhileTheRelayTakesNothingTheFormatStillGoes) {
    QTcpServer relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    QObject::connect(&relay, &QTcpServer::newConnection, [&] {
        peer = relay.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            peer->readAll();
            for (const videowire::Message& m :
                 {videowire::Message(videowire::LoginAnswer{}), videowire::Message(videowire::SlotState{3, 15, "bob"})}) {
                const Bytes b = videowire::encode(m).value();
                peer->write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
            }
            peer->disconnect();  // from now on nothing is read
        });
    });
    Table alice("alice", relay.serverPort());
    alice.others = {"bob"};
    alice.login(0x1111);
    ASSERT_TRUE(waitUntil([&] { return alice.established("bob"); }));
    // A hundred pictures of 64 KiB at once, with no turn of the event loop to write any of them.
    for (int i = 0; i < 100; ++i)
        alice.transport.sendFrame(3, Bytes(64 * 1024, static_cast<uint8_t>(i)));
    EXPECT_GT(alice.transport.framesLeftOut(), 80);
    EXPECT_LE(alice.transport.framesLeftOut(), 100 - 8);
    EXPECT_LE(alice.transport.unsent(), RelayTransport::kSendBacklog + 64 * 1024 + 6);
    const qint64 unsent = alice.transport.unsent();
    alice.transport.sendFormat(3, Bytes(100, 'f'));
    EXPECT_EQ(alice.transport.unsent(), unsent + 100 + 6);
}

TEST(VideoPort, TheVariableOverridesThePortOnlyWithAPortNumber) {
    const struct {
        const char* value;
        int port;
    } cases[] = {{"48600", 48600}, {"0", 8888}, {"65536", 8888}, {"88x", 8888}, {"", 8888}};
    for (const auto& c : cases) {
        qputenv("VEXAL_VIDEO_PORT", c.value);
        EXPECT_EQ(videoPortFor(8888), c.port) << c.value;
    }
    qunsetenv("VEXAL_VIDEO_PORT");
    EXPECT_EQ(videoPortFor(8888), 8888);
}

}  // namespace
}  // namespace vexal::video
