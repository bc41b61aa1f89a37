// The video chat's decisions without a transport or a window: which peers are opened on which
// slots, which frames go to whom, what each seat's corner shows, and what the round's end, a
// departure, leaving and the player's commands undo.
#include "model/videomodel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexal {
namespace {

namespace vs = videostep;

template <typename Step>
std::vector<Step> stepsOf(const VideoEffects& fx) {
    std::vector<Step> out;
    for (const VideoStep& s : fx.steps)
        if (const auto* x = std::get_if<Step>(&s))
            out.push_back(*x);
    return out;
}

const VideoBytes kFrame{0xFF, 0xD8, 1, 2, 3};

struct Table {
    SessionState session;
    VideoModel model{session};

    explicit Table(bool video = true) {
        session.videoEnabled = video;
        session.launch.account = "me";
        session.launch.serverHost = "game.example";
        session.shownNames = {"me", "ann", "bob", "cid"};
    }
    static VideoSlots freeSlots() { return VideoSlots(3); }
    // Logged in with the three peers on slots 3, 2 and 1 at `state`.
    VideoSlots streaming(int state) {
        model.roundStarted();
        model.transportStateChanged(kVideoLoggedIn, freeSlots());
        return {{"cid", state}, {"bob", state}, {"ann", state}};
    }
};

// Round start must give exactly two steps, Configure then Login, with the session's host, the
// expected port and the slot count of three. The cases then check which slot each seated name is
// opened on once the login is reported.
TEST(VideoModel, RoundStartLogsInAtTheGameHostThenOpensOnePeerPerSeatedPlayer) {
    Table t;
    const VideoEffects start = t.model.roundStarted();
    ASSERT_EQ(start.steps.size(), 2u);
    const auto& configure = std::get<vs::Configure>(start.steps[0]);
    EXPECT_EQ(configure.host, "game.example");
    EXPECT_EQ(configure.port, 8888);
    EXPECT_EQ(configure.slotCount, 3);
    EXPECT_EQ(std::get<vs::Login>(start.steps[1]).account, "me");

    struct Case {
        const char* what;
        VideoSlots slots;
        std::array<std::string, 4> names;
        std::vector<std::pair<int, std::string>> connects;
    };
    const std::array<std::string, 4> all{"me", "ann", "bob", "cid"};
    // With three free slots ann gets slot 3, bob 2 and cid 1, each taking the last free one. A
    // slot already holding bob at state 0 is reused for bob, so cid falls to slot 2. Bob at state
    // 12 on slot 2 is not opened again, so cid takes slot 1. An empty name opens nothing. Three
    // occupied slots open nothing. A single slot serves only the first seat.
    const Case cases[] = {
        {"every slot free: the last free one each time", Table::freeSlots(), all,
         {{3, "ann"}, {2, "bob"}, {1, "cid"}}},
        {"a slot that holds the name is taken first", {{"bob", 0}, {}, {}}, all, {{3, "ann"}, {1, "bob"}, {2, "cid"}}},
        {"a peer already connected is left alone", {{}, {"bob", 12}, {}}, all, {{3, "ann"}, {1, "cid"}}},
        {"an empty seat opens nothing", Table::freeSlots(), {"me", "ann", "", "cid"}, {{3, "ann"}, {2, "cid"}}},
        {"no free slot, no peer", {{"x", 1}, {"y", 5}, {"z", 10}}, all, {}},
        {"a transport of fewer slots", {{}}, all, {{1, "ann"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table table;
        table.session.shownNames = c.names;
        table.model.roundStarted();
        std::vector<std::pair<int, std::string>> got;
        for (const auto& s : stepsOf<vs::ConnectSlot>(table.model.transportStateChanged(kVideoLoggedIn, c.slots)))
            got.emplace_back(s.slot, s.user);
        EXPECT_EQ(got, c.connects);
        // peersOpened turns true after the login even when no slot could be opened, as in the case
        // with every slot taken.
        EXPECT_TRUE(table.model.peersOpened());
    }
}

// Peers are opened only on the first logged-in report after a round start. Another state opens
// nothing and leaves loggedIn false. A repeated or restored login opens nothing. After roundEnded,
// a login still opens nothing until roundStarted is called again.
TEST(VideoModel, PeersAreOpenedOncePerLogin) {
    Table t;
    t.model.roundStarted();
    EXPECT_TRUE(t.model.transportStateChanged(1, Table::freeSlots()).steps.empty());
    EXPECT_FALSE(t.model.loggedIn());
    EXPECT_EQ(stepsOf<vs::ConnectSlot>(t.model.transportStateChanged(kVideoLoggedIn, Table::freeSlots())).size(), 3u);
    // Logged in again without a new round (the link went and came back): nothing is opened twice.
    EXPECT_TRUE(t.model.transportStateChanged(kVideoLoggedIn, Table::freeSlots()).steps.empty());
    // A state other than kVideoLoggedIn comes in between, and the login that follows it still
    // opens nothing.
    t.model.transportStateChanged(4, Table::freeSlots());
    EXPECT_TRUE(t.model.transportStateChanged(kVideoLoggedIn, Table::freeSlots()).steps.empty());
    // The round's end keeps them shut until the next round's login.
    t.model.roundEnded(Table::freeSlots());
    EXPECT_TRUE(t.model.transportStateChanged(kVideoLoggedIn, Table::freeSlots()).steps.empty());
    t.model.roundStarted();
    EXPECT_EQ(stepsOf<vs::ConnectSlot>(t.model.transportStateChanged(kVideoLoggedIn, Table::freeSlots())).size(), 3u);
}

// Which of the first 70 captured frames go to one peer at a slot state.
std::vector<int> framesSent(int state) {
    Table t;
    const VideoSlots slots = t.streaming(state);
    std::vector<int> sent;
    // Captures are counted from 1, and only SendFrame steps addressed to slot 2, bob's, are
    // recorded.
    for (int n = 1; n <= 70; ++n)
        for (const auto& s : stepsOf<vs::SendFrame>(t.model.frameCaptured(kFrame, slots)))
            if (s.slot == 2)
                sent.push_back(n);
    return sent;
}

TEST(VideoModel, APeerSettingUpGetsThreeFramesThenEveryTwentyFirstAnEstablishedOneEvery) {
    std::vector<int> every(70);
    for (int n = 1; n <= 70; ++n)
        every[static_cast<size_t>(n - 1)] = n;
    // States 10 to 14 get captures 1, 2 and 3, then one every 21 captures after the third: 3 + 21
    // = 24, then 45 and 66, all within 70.
    const std::vector<int> sparse{1, 2, 3, 24, 45, 66};
    struct Case {
        int state;
        std::vector<int> sent;
    };
    // States below 10 (0 and 9) get nothing. States 10, 12 and 14 get the sparse pattern. State 15
    // gets every capture.
    const Case cases[] = {{0, {}}, {9, {}}, {10, sparse}, {12, sparse}, {14, sparse}, {15, every}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(framesSent(c.state), c.sent);
    }
}

TEST(VideoModel, EachSlotCountsItsOwnFramesAndANewPeerGetsTheSetUpWithTheLastFrame) {
    // Slot 1 joins late: it starts with its own first frames while slot 2 is past its own.
    Table late;
    // lateSlots[1] is slot 2 (bob), put at state 10 for five captures. By then slot 2 has sent its
    // first three frames and is skipping.
    VideoSlots lateSlots = late.streaming(0);
    lateSlots[1].state = 10;
    for (int n = 0; n < 5; ++n)
        late.model.frameCaptured(kFrame, lateSlots);
    // Slot 1 (cid) reaches state 10 only now. Its own count starts at its first frame while slot
    // 2's count goes on, so this capture reaches slot 1 alone.
    lateSlots[0].state = 10;
    const auto sent = stepsOf<vs::SendFrame>(late.model.frameCaptured(kFrame, lateSlots));
    ASSERT_EQ(sent.size(), 1u);  // slot 1's first frame; slot 2 is skipping
    EXPECT_EQ(sent[0].slot, 1);

    const VideoBytes last{0xFF, 0xD8, 9};
    late.model.frameCaptured(last, lateSlots);
    // slotStateChanged for slot 3 sends one set-up at states 14 and 15 but none at 13. The set-up
    // carries the most recent captured frame, `last`, not the shared kFrame.
    for (int state : {13, 14, 15}) {
        const auto setUp = stepsOf<vs::SendSetUp>(late.model.slotStateChanged(3, state));
        ASSERT_EQ(setUp.size(), state == 13 ? 0u : 1u);
        if (!setUp.empty()) {
            EXPECT_EQ(setUp[0].slot, 3);
            EXPECT_EQ(setUp[0].lastFrame, last);
        }
    }
}

// A received frame is routed by its slot's user name to the seat showing that name, so bob on slot
// 2 lands on seat 2. The first frame opens the tile's view, strip and frame. It also moves the
// points taken, turns the portrait off and asks for a redraw, but emits no FrameShown. Later
// frames emit only FrameShown.
TEST(VideoModel, ReceivedFramesShowInTheSeatOfTheSlotsUser) {
    Table t;
    const VideoSlots slots = t.streaming(15);
    // Slot 2 is bob's: seat 2 opens with the points taken moved and the plug-in told.
    const VideoEffects first = t.model.dataReceived(2, kFrame, slots);
    EXPECT_EQ(t.model.lastFrame(2), kFrame);
    EXPECT_EQ(stepsOf<vs::PointsTakenMoved>(first).at(0).seat, 2);
    EXPECT_EQ(stepsOf<vs::SeatShows>(first).at(0).seat, 2);
    EXPECT_FALSE(stepsOf<vs::SeatShows>(first).at(0).portrait);
    EXPECT_EQ(stepsOf<vs::RedrawSoon>(first).at(0).seat, 2);
    const VideoTile& tile = t.model.tile(2);
    EXPECT_TRUE(tile.view && tile.strip && tile.frame);
    EXPECT_TRUE(stepsOf<vs::FrameShown>(first).empty());
    // The next frame only shows.
    const VideoEffects next = t.model.dataReceived(2, kFrame, slots);
    EXPECT_EQ(stepsOf<vs::FrameShown>(next).at(0).seat, 2);
    EXPECT_TRUE(stepsOf<vs::TileChanged>(next).empty());

    struct Case {
        const char* what;
        VideoSlots slots;
        int slot;
        bool kept;
    };
    // None of these cases gives a step or opens seat 3's tile. Only a slot still connecting (cid
    // at state 5) keeps its frame under cid's seat 3. An unknown user, or a slot number past the
    // one-element slot list, keeps nothing.
    const Case cases[] = {
        {"a slot still connecting keeps the frame unseen", {{"cid", 5}, {}, {}}, 1, true},
        {"a user at no seat", {{"zed", 15}, {}, {}}, 1, false},
        {"a slot beyond the transport's", {{"cid", 15}}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table other;
        other.model.roundStarted();
        const VideoEffects fx = other.model.dataReceived(c.slot, kFrame, c.slots);
        EXPECT_TRUE(fx.steps.empty());
        EXPECT_EQ(other.model.lastFrame(3).empty(), !c.kept);
        EXPECT_FALSE(other.model.tile(3).view);
    }
}

// Ann is on slot 3 at seat 1. Hiding seat 1 with kVideoAlbumOrHide marks it closed by the player,
// shows the portrait, shuts the view and offers reopen. Ann's frames are then dropped without any
// step until reopen(1). Since the tile stays open after that, her next frame gives only
// FrameShown.
TEST(VideoModel, AHiddenSeatStaysHiddenUntilOpenedAgain) {
    Table t;
    const VideoSlots slots = t.streaming(15);
    t.model.dataReceived(3, kFrame, slots);  // ann on slot 3
    const VideoEffects hide = t.model.command(1, kVideoAlbumOrHide, {});
    EXPECT_TRUE(t.model.closedByUser(1));
    EXPECT_TRUE(stepsOf<vs::SeatShows>(hide).at(0).portrait);
    EXPECT_FALSE(t.model.tile(1).view);
    EXPECT_TRUE(t.model.tile(1).reopen);
    EXPECT_TRUE(t.model.dataReceived(3, kFrame, slots).steps.empty());

    const VideoEffects again = t.model.reopen(1);
    EXPECT_FALSE(t.model.closedByUser(1));
    EXPECT_TRUE(t.model.tile(1).view && !t.model.tile(1).reopen);
    EXPECT_FALSE(stepsOf<vs::SeatShows>(again).at(0).portrait);
    EXPECT_EQ(stepsOf<vs::FrameShown>(t.model.dataReceived(3, kFrame, slots)).size(), 1u);
}

// Own information starts the own video: its second step opens the capture and its last starts it
// with a report asked back. A failed start posts the chat line once, leaves ownRunning false and
// makes refreshOwnDisplay do nothing. A second failed start after new own information posts no
// line.
TEST(VideoModel, OwnVideoStartsOnTheOwnInformationAndWithoutACameraSaysSoOnce) {
    Table t;
    const VideoEffects start = t.model.ownInformationArrived();
    ASSERT_FALSE(start.steps.empty());
    EXPECT_TRUE(std::holds_alternative<vs::OpenCapture>(start.steps[1]));
    EXPECT_TRUE(std::get<vs::StartCapture>(start.steps.back()).reportBack);

    const VideoEffects failed = t.model.captureStarted(true);
    EXPECT_EQ(stepsOf<vs::ChatLine>(failed).at(0).text, "您没有视频设备或您的视频源正在使用。");
    EXPECT_FALSE(t.model.ownRunning());
    EXPECT_TRUE(t.model.refreshOwnDisplay().steps.empty());
    t.model.ownInformationArrived();
    EXPECT_TRUE(stepsOf<vs::ChatLine>(t.model.captureStarted(true)).empty());

    Table camera;
    camera.model.ownInformationArrived();
    // A successful start only asks for a refresh. Seat 0's tile opens with its strip when
    // refreshOwnDisplay runs, with the portrait turned off.
    EXPECT_EQ(stepsOf<vs::OwnRefreshRequested>(camera.model.captureStarted(false)).size(), 1u);
    EXPECT_FALSE(camera.model.tile(0).view);  // until the refresh
    const VideoEffects refresh = camera.model.refreshOwnDisplay();
    EXPECT_FALSE(stepsOf<vs::SeatShows>(refresh).at(0).portrait);
    EXPECT_TRUE(camera.model.tile(0).view && camera.model.tile(0).strip);
    // Running already: no second start.
    EXPECT_TRUE(stepsOf<vs::StartCapture>(camera.model.ownInformationArrived()).empty());
}

TEST(VideoModel, RoundEndTearsEverythingDownOnceAndLeavingClosesTheSlotsBySeat) {
    Table t;
    const VideoSlots slots = t.streaming(15);
    t.model.ownInformationArrived();
    t.model.captureStarted(false);
    t.model.frameCaptured(kFrame, slots);
    for (int slot = 1; slot <= 3; ++slot)
        t.model.dataReceived(slot, kFrame, slots);
    t.model.command(2, kVideoEnlarge, {});

    // The round's end tears everything down. It closes the peers' slots in the listed order, stops
    // capture and logs out once each, and closes seat 2's enlarged window. It sends SeatShows for
    // all four seats, leaving each on its portrait, and clears the kept frames.
    const VideoEffects end = t.model.roundEnded(slots);
    std::vector<int> closed;
    for (const auto& c : stepsOf<vs::CloseSlot>(end))
        closed.push_back(c.slot);
    EXPECT_EQ(closed, (std::vector<int>{3, 2, 1}));  // ann, bob, cid by their slots
    EXPECT_EQ(stepsOf<vs::StopCapture>(end).size(), 1u);
    EXPECT_EQ(stepsOf<vs::Logout>(end).size(), 1u);
    EXPECT_EQ(stepsOf<vs::EnlargedClosed>(end).at(0).seat, 2);
    EXPECT_EQ(stepsOf<vs::SeatShows>(end).size(), 4u);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_FALSE(t.model.tile(seat).view) << seat;
        EXPECT_TRUE(t.model.tile(seat).portrait) << seat;
    }
    EXPECT_TRUE(t.model.lastFrame(1).empty());
    EXPECT_FALSE(t.model.ownRunning());
    // The round's other three records find it over.
    EXPECT_TRUE(t.model.roundEnded(slots).steps.empty());

    EXPECT_TRUE(t.model.lastFrame(0).empty());
    // The next round starts the own video again and shows the seats again from their first frame.
    const VideoEffects next = t.model.roundStarted();
    ASSERT_EQ(stepsOf<vs::StartCapture>(next).size(), 1u);
    EXPECT_TRUE(stepsOf<vs::StartCapture>(next)[0].reportBack);
    t.model.captureStarted(false);
    EXPECT_TRUE(t.model.ownRunning());
    const VideoSlots again = t.streaming(15);
    EXPECT_TRUE(stepsOf<vs::StartCapture>(t.model.roundStarted()).empty());  // running already
    EXPECT_EQ(stepsOf<vs::PointsTakenMoved>(t.model.dataReceived(1, kFrame, again)).size(), 1u);

    // leaving closes slots 1, 2 and 3 in that order, logs out once and shuts the seats' tiles.
    const VideoEffects leave = t.model.leaving();
    closed.clear();
    for (const auto& c : stepsOf<vs::CloseSlot>(leave))
        closed.push_back(c.slot);
    EXPECT_EQ(closed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stepsOf<vs::Logout>(leave).size(), 1u);
    EXPECT_FALSE(t.model.tile(3).view);

    Table gone;
    const VideoSlots goneSlots = gone.streaming(15);
    gone.model.dataReceived(2, kFrame, goneSlots);
    // seatRemoved for bob closes bob's slot 2 and shuts seat 2's tile, which his frame had opened.
    const VideoEffects removed = gone.model.seatRemoved(2, "bob", goneSlots);
    EXPECT_EQ(stepsOf<vs::CloseSlot>(removed).at(0).slot, 2);
    EXPECT_FALSE(gone.model.tile(2).view);
}

TEST(VideoModel, CommandsOfTheStrips) {
    Table t;
    const VideoSlots slots = t.streaming(15);
    t.model.ownInformationArrived();
    t.model.captureStarted(false);

    // No frame yet: the photo has nothing to keep.
    EXPECT_TRUE(t.model.command(0, kVideoPhoto, {2026, 1, 5, 9, 3, 7}).steps.empty());
    // Once a frame has been captured, the photo command on seat 0 saves it and posts a chat line.
    // The file name joins the six time fields without zero padding, then adds ".bmp", so one-digit
    // fields give a shorter name than the two-digit case below.
    t.model.frameCaptured(kFrame, slots);
    const VideoEffects photo = t.model.command(0, kVideoPhoto, {2026, 1, 5, 9, 3, 7});
    EXPECT_EQ(stepsOf<vs::SavePhoto>(photo).at(0).fileName, "202615937.bmp");
    EXPECT_EQ(stepsOf<vs::ChatLine>(photo).at(0).text, "照相成功,照片保存在本机相册中。");
    EXPECT_EQ(photoFileName({2026, 12, 31, 23, 59, 58}), "20261231235958.bmp");

    // On seat 0 the album-or-hide command opens the album instead of hiding. The enlarge command
    // opens the enlarged window, and enlargedOpen(0) then reports it.
    EXPECT_EQ(stepsOf<vs::OpenAlbum>(t.model.command(0, kVideoAlbumOrHide, {})).size(), 1u);
    EXPECT_TRUE(stepsOf<vs::EnlargedOpened>(t.model.command(0, kVideoEnlarge, {})).size() == 1u);
    EXPECT_TRUE(t.model.enlargedOpen(0));
    // The own enlarged window gets every captured frame.
    EXPECT_EQ(stepsOf<vs::EnlargedFrame>(t.model.frameCaptured(kFrame, slots)).size(), 1u);
    // After enlargedClosed(0), captures no longer give EnlargedFrame steps.
    t.model.enlargedClosed(0);
    EXPECT_TRUE(stepsOf<vs::EnlargedFrame>(t.model.frameCaptured(kFrame, slots)).empty());

    // The own switch stops the camera and leaves the portrait; the re-open picture starts it again.
    const VideoEffects off = t.model.command(0, kVideoSwitch, {});
    EXPECT_EQ(stepsOf<vs::StopCapture>(off).size(), 1u);
    EXPECT_TRUE(stepsOf<vs::SeatShows>(off).at(0).portrait);
    EXPECT_TRUE(t.model.tile(0).reopen && !t.model.tile(0).view);
    // Reopening seat 0 starts capture without asking for a report back. It opens the view at once,
    // with the portrait and portraitEnabled both off.
    const VideoEffects on = t.model.reopen(0);
    EXPECT_FALSE(std::get<vs::StartCapture>(on.steps.at(0)).reportBack);
    EXPECT_TRUE(t.model.tile(0).view && !t.model.tile(0).portrait && !t.model.tile(0).portraitEnabled);
    // Another seat's fourth image does nothing.
    EXPECT_TRUE(t.model.command(1, kVideoSwitch, {}).steps.empty());
}

TEST(VideoModel, WithTheSwitchOffNothingHappens) {
    Table t(false);
    const VideoSlots slots = Table::freeSlots();
    const VideoSlots live{{"cid", 15}, {"bob", 15}, {"ann", 15}};
    // With videoEnabled false, each entry point, commands and reopen included, must give no steps,
    // even for slots reported live at state 15.
    const std::function<VideoEffects()> calls[] = {
        [&] { return t.model.roundStarted(); },
        [&] { return t.model.ownInformationArrived(); },
        [&] { return t.model.transportStateChanged(kVideoLoggedIn, slots); },
        [&] { return t.model.slotStateChanged(1, 15); },
        [&] { return t.model.frameCaptured(kFrame, live); },
        [&] { return t.model.dataReceived(1, kFrame, live); },
        [&] { return t.model.roundEnded(live); },
        [&] { return t.model.seatRemoved(1, "cid", live); },
        [&] { return t.model.leaving(); },
        [&] { return t.model.closing(); },
        [&] { return t.model.command(0, kVideoAlbumOrHide, {}); },
        [&] { return t.model.command(1, kVideoEnlarge, {}); },
        [&] { return t.model.reopen(1); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_TRUE(calls[i]().steps.empty()) << "call " << i;

    // Switched off in the middle of a round: the round's teardown, at once.
    Table on;
    const VideoSlots streaming = on.streaming(15);
    on.model.dataReceived(1, kFrame, streaming);
    // switchedOff on a model in the middle of a round performs the round's teardown in one call:
    // it logs out and shuts seat 3's tile, which cid's frame on slot 1 had opened.
    const VideoEffects off = on.model.switchedOff(streaming);
    EXPECT_EQ(stepsOf<vs::Logout>(off).size(), 1u);
    EXPECT_FALSE(on.model.tile(3).view);
}

}  // namespace
}  // namespace vexal
