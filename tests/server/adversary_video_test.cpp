// The server's video relay against a player of another table: logged in with its own session, it
// can open no slot to a player it does not sit with, and nothing it sends reaches that player.
#include <gtest/gtest.h>

#include "server/videorelay.h"
#include "videoclient.h"
#include "wireclient.h"

namespace vexal::server::testing {
namespace {

using namespace videowire;

TEST(AdversaryVideo, APlayerOfAnotherTableReachesNobodyHere) {
    const uint16_t videoPort = freePort();
    ServerProcess server({"--tables", "2", "--bot-wait", "0", "--bot-delay-ms", "20", "--turn-seconds", "5",
                          "--video-port", std::to_string(videoPort)});
    Player alice, mallory;
    alice.account = "alice";
    mallory.account = "mallory";
    login(alice, server.port());
    ASSERT_TRUE(pump({&alice}, [&] { return alice.dealt.size() == 27; }));
    login(mallory, server.port());  // alice's table plays: mallory sits at the other one
    ASSERT_TRUE(pump({&alice, &mallory}, [&] { return mallory.dealt.size() == 27; }));

    auto videoLogin = [&](const Player& p) {
        auto c = std::make_unique<VideoClient>(videoPort);
        c->send(Login{kVersion, 3, p.account, sessionCredential(p.token[0], p.token[1])});
        EXPECT_EQ(c->next(), std::optional<Message>(LoginAnswer{LoginResult::Accepted})) << p.account;
        return c;
    };
    auto aliceVideo = videoLogin(alice);
    auto malloryVideo = videoLogin(mallory);

    // Every slot mallory asks for towards alice stays free, and her pictures go nowhere: alice's
    // own next answer comes before anything of hers.
    for (uint8_t slot : {1, 2, 3}) {
        malloryVideo->send(Open{slot, "alice"});
        EXPECT_EQ(malloryVideo->next(), std::optional<Message>(SlotState{slot, kSlotFree, "alice"})) << int(slot);
        malloryVideo->send(Payload{PayloadKind::Frame, slot, {'m'}});
        malloryVideo->send(Payload{PayloadKind::Format, slot, {'f'}});
    }
    aliceVideo->send(Open{3, "mallory"});
    EXPECT_EQ(aliceVideo->next(), std::optional<Message>(SlotState{3, kSlotFree, "mallory"}));
    EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace vexal::server::testing
