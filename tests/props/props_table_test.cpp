// The table with the prop plug-in wired in, a fake plug-in loaded for real from the client's folder
// and the server's frames through the real dispatcher.
#include <QSignalSpy>
#include <QTest>

#include "app/props.h"

#include "app/chests.h"
#include "model/pluginmodel.h"
#include "net/messages/chat.h"
#include "table/bankbutton.h"
#include "table/widgets.h"
#include "tests/app/table_fixture.h"
#include "tests/props/plugin_folder.h"

namespace vexal::apptest {
namespace {

using fakeplugin::PluginFolder;

// A chat frame marked for the plug-in: the marker bytes 0, 0, 1, 4 read big-endian as 260. The
// other bytes are filled with a non-zero pattern, so a changed byte on the way to the plug-in
// would show.
CommandFrame pluginChatFrame() {
    CommandFrame f{};
    f[kCommandByte] = commandByte(Command::Chat);
    // i × 7 is truncated to a byte, so for example i = 40 gives 280 mod 256 = 24.
    for (size_t i = 4; i < kFrameSize; ++i) f[i] = static_cast<uint8_t>(i * 7);
    f[kChatMarkerByte] = 0;
    f[kChatMarkerByte + 1] = 0;
    f[kChatMarkerByte + 2] = 1;
    f[kChatMarkerByte + 3] = 4;  // 260
    // The two bytes the marker points at are zeroed.
    f[260] = 0;
    f[261] = 0;
    return f;
}

CommandFrame unknownFrame(uint8_t command) {
    CommandFrame f{};
    f[kCommandByte] = command;
    // Bytes 4 to 259 are filled with 255 − i, so a command byte with no handler still carries
    // content to compare.
    for (size_t i = 4; i < 260; ++i) f[i] = static_cast<uint8_t>(255 - i);
    return f;
}

class PropsTableTest : public TableWindowTest {
protected:
    void SetUp() override {
        TableWindowTest::SetUp();
        ASSERT_FALSE(folder->dir.empty());
        state.launch.propSwitch = 1;
        state.launch.account = "me";
        state.launch.password = "secret";
        // Plug-in number 3 and the credentials must reach Initdll unchanged, as the first test
        // checks.
        state.launch.propNumber = 3;
        // Chests left to chance take the first of the group.
        props = new TableProps(*loop, form, state, folder->dir, [] { return 0.0; });
        // The random source always returns 0.0, so any chest left to chance is the first of its
        // group.
        loop->setProps(props);
    }
    std::vector<std::string> calls() const {
        // Without a control block, such as when the library was never installed, there are no
        // calls to report.
        return folder->control ? folder->control->calls : std::vector<std::string>{};
    }
    // Dispatches every frame of the table's settlement in order, through the real dispatcher.
    void settleRound() {
        for (const CommandFrame& f : settlement()) dispatch(f);
    }
    // One pass of the main timer's prop task.
    void pass() { loop->propTask(); }

    // Each fixture instance copies a fresh plug-in into its own folder, so control blocks and
    // answers never leak between tests.
    std::unique_ptr<PluginFolder> folder = std::make_unique<PluginFolder>();
    TableProps* props = nullptr;
};

TEST_F(PropsTableTest, TheSeatInformationLoadsThePluginAndHandsItTheSeats) {
    seatFour();
    ASSERT_TRUE(props->loaded());
    EXPECT_EQ(props->model().state(), PluginState::Started);
    const auto& c = *folder->control;
    EXPECT_EQ(c.start.account, "me");
    EXPECT_EQ(c.start.password, "secret");
    EXPECT_EQ(c.start.pluginNumber, 3);
    // The plug-in is handed the table form itself as its window.
    EXPECT_EQ(c.start.tableWindow, static_cast<void*>(&form));
    EXPECT_EQ(c.start.game, "vexal");
    // Every seat has coins; the own seat's information loaded the plug-in and comes first.
    ASSERT_EQ(c.users.size(), 4u);
    // Four users arrive, and the own seat comes first at relative seat 0.
    EXPECT_EQ(c.users[0].relativeSeat, 0);
    EXPECT_EQ(c.users[0].account, "me");
    EXPECT_EQ(c.users[1].nickname, "昵称next");
    EXPECT_TRUE(folder->called("ClearUser 1"));
    EXPECT_TRUE(props->bankButton().button()->isVisibleTo(&form));
}

TEST_F(PropsTableTest, NothingLoadsWhenTheLaunchSaysNo) {
    state.launch.propSwitch = 0;
    seatFour();
    EXPECT_EQ(props->model().state(), PluginState::Off);
    EXPECT_FALSE(folder->called("Initdll"));
    EXPECT_FALSE(props->bankButton().button()->isVisibleTo(&form));
}

TEST_F(PropsTableTest, NothingLoadsWhenTheServerSaysNo) {
    dispatch(encode(LoginAnswer{4, 20, 1, ""}));
    SeatInfo s = seat("me", 2, 5000);
    s.addresseeBit = 4;
    s.pluginRefused = true;
    // The seat information refuses the plug-in, so the model stays Off.
    dispatch(encode(s));
    EXPECT_EQ(props->model().state(), PluginState::Off);
    EXPECT_FALSE(folder->called("Initdll"));
    // Off for the session: a later seat information that allows it loads nothing either.
    SeatInfo next = seat("next", 3, 5000);
    next.addresseeBit = 4;
    // Off for the session: a later seat information that allows it still does not call Initdll.
    dispatch(encode(next));
    EXPECT_FALSE(folder->called("Initdll"));
}

TEST_F(PropsTableTest, PluginFramesReachThePluginUnchangedAndNeverTheChat) {
    seatFour();
    const CommandFrame marked = pluginChatFrame();
    const CommandFrame unknown = unknownFrame(77);
    dispatch(marked);
    dispatch(unknown);
    const auto& received = folder->control->received;
    ASSERT_EQ(received.size(), 2u);
    // Both frames arrive byte for byte: the marked chat frame and the one with an unhandled
    // command.
    EXPECT_TRUE(std::equal(received[0].begin(), received[0].end(), marked.begin()));
    EXPECT_TRUE(std::equal(received[1].begin(), received[1].end(), unknown.begin()));
    // Neither frame adds a chat line.
    EXPECT_TRUE(loop->chat().state().history.empty());

    // Closed, the plug-in hears nothing, and the marked frame is still no chat line.
    props->tableClosing();
    dispatch(marked);
    dispatch(unknown);
    EXPECT_EQ(received.size(), 2u);
    EXPECT_TRUE(loop->chat().state().history.empty());
}

TEST_F(PropsTableTest, TheFourthSettlementFrameWaitsForThePluginsResults) {
    seatFour();
    // A score answer of 0 means the results are not ready yet.
    folder->control->scoreAnswer = 0;
    folder->control->score.propTexts[1] = "宝箱奖励 +300金币00065280";
    folder->control->score.propBonus[1] = 300;
    CommandFrame results{};
    results[kCommandByte] = commandByte(Command::PluginScoreReady);
    // The PluginScoreReady frame makes the fourth settlement frame wait for the plug-in's results.
    dispatch(results);
    settleRound();
    EXPECT_TRUE(folder->called("InitShowEnd"));
    EXPECT_EQ(state.roundCounter, 0);
    // Asked on every pass until the plug-in has filled them.
    pass();
    pass();
    // Each pass asks once while the results are pending.
    EXPECT_EQ(folder->count("GetScoreInfo"), 2);
    EXPECT_EQ(state.roundCounter, 0);
    folder->control->scoreAnswer = 1;
    pass();
    EXPECT_EQ(state.roundCounter, 1);
    EXPECT_TRUE(folder->called("InitShowNext 0"));
    // Seat 1 (relative) won the round's amount and the chest prize on top, in the sheet's lines.
    EXPECT_EQ(state.players[1].coins, 20000 + 100 + 300);
    pass();
    // After the round is settled, no further pass asks again, so the count stays 3.
    EXPECT_EQ(folder->count("GetScoreInfo"), 3);
}

TEST_F(PropsTableTest, WithoutResultsTheHeldFrameIsSettledOnTheNextPass) {
    seatFour();
    settleRound();
    // Even without the ready frame the round only settles on the next pass, and the plug-in's
    // results are never asked for.
    EXPECT_EQ(state.roundCounter, 0);
    pass();
    EXPECT_EQ(state.roundCounter, 1);
    EXPECT_FALSE(folder->called("GetScoreInfo"));
    EXPECT_TRUE(folder->called("InitShowNext 0"));
}

TEST_F(PropsTableTest, OutboxItemsActOnTheTable) {
    seatFour();
    auto item = [](int kind, std::string text, size_t frame = 0) {
        props::OutboxItem i;
        i.kind = kind;
        i.text = std::move(text);
        // The frame is `frame` bytes, each 45.
        i.frame.assign(frame, 45);
        return i;
    };
    auto& outbox = folder->control->outbox;
    outbox.push_back(item(0, "你送出了一朵鲜花"));
    outbox.push_back(item(2, "", 272));
    outbox.push_back(item(2, "", 100));
    outbox.push_back(item(3, "4"));
    outbox.push_back(item(3, "1"));
    outbox.push_back(item(9, "1"));
    const size_t queued = loop->transport().sendRing.waitingFrames();
    pass();
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(loop->chat().state().history, (std::vector<std::string>{"你送出了一朵鲜花"}));
    // Of the two kind 2 items, only one frame is queued: the 272-byte one. The 100-byte item is
    // not sent, and kind 9 adds nothing either.
    EXPECT_EQ(loop->transport().sendRing.waitingFrames(), queued + 1);
    // The kind 3 items leave a target prefix set in the chat.
    EXPECT_FALSE(loop->chat().state().targetPrefix.empty());
}

TEST_F(PropsTableTest, APluginThatThrowsIsUnloadedAndTheTablePlaysOn) {
    seatFour();
    folder->control->throwIn = "Rec_MSG";
    dispatch(unknownFrame(45));
    // The plug-in throws inside Rec_MSG, so the table unloads it, releases it once and hides the
    // bank button.
    EXPECT_FALSE(props->loaded());
    EXPECT_EQ(folder->control->releases, 1);
    EXPECT_FALSE(props->bankButton().button()->isVisibleTo(&form));
    settleRound();
    // The round still settles without the plug-in.
    EXPECT_EQ(state.roundCounter, 1);
    // Not loaded again by the next seat information.
    SeatInfo s = seat("next", 3, 500);
    s.addresseeBit = 4;
    dispatch(encode(s));
    // Initdll was called only once: an unloaded plug-in stays unloaded.
    EXPECT_EQ(folder->count("Initdll"), 1);
}

TEST_F(PropsTableTest, APluginLostWhileAFrameIsHeldLetsTheRoundSettle) {
    seatFour();
    CommandFrame results{};
    results[kCommandByte] = commandByte(Command::PluginScoreReady);
    dispatch(results);
    settleRound();
    folder->control->throwIn = "GetScoreInfo";
    // The throw happens while the round is held. The pass that hits it unloads the plug-in, and
    // the next pass settles the round without it.
    pass();
    EXPECT_FALSE(props->loaded());
    pass();
    EXPECT_EQ(state.roundCounter, 1);
}

TEST_F(PropsTableTest, GarbageInTheOutboxIsDroppedAndAnAbsurdCountEndsThePass) {
    seatFour();
    folder->control->claimedWaiting = 1 << 30;
    pass();
    // A claimed outbox count of 2^30 is capped at kMostOutboxItemsPerPass calls, and the plug-in
    // stays loaded.
    EXPECT_EQ(folder->count("GetSendBuff"), props::kMostOutboxItemsPerPass);
    EXPECT_TRUE(props->loaded());
}

TEST_F(PropsTableTest, KeysButtonsAndTheBankButton) {
    seatFour();
    form.show();
    QTest::keyClick(&form, Qt::Key_F3);
    EXPECT_TRUE(folder->called("SetKeyDown 114"));
    QTest::keyClick(&form, Qt::Key_F7);
    // F7 is not forwarded to the plug-in.
    EXPECT_EQ(folder->count("SetKeyDown 118"), 0);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(folder->count("setbankstate 2"), 1);
    emit form.buttonClicked(kHide);
    // The hide button leaves the bank state alone, while the history button closes the bank like
    // Escape.
    EXPECT_EQ(folder->count("setbankstate 2"), 1);
    emit form.buttonClicked(kHistory);
    EXPECT_EQ(folder->count("setbankstate 2"), 2);
    PictureButton* bank = props->bankButton().button();
    QTest::mouseClick(bank, Qt::LeftButton);
    EXPECT_TRUE(folder->called("setbankstate 0"));
    const QImage before = bank->pixmap().toImage();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(bank, &enter);
    // Hovering swaps the bank button's picture.
    EXPECT_NE(bank->pixmap().toImage(), before);
}

TEST_F(PropsTableTest, ASeatsVideoIsToldAndHoveringItAsksForTheSeatsView) {
    seatFour();
    props->seatVideo(2, false);
    props->seatVideo(2, true);
    // rec_state is sent with state 2, the on/off flag and the seat.
    EXPECT_TRUE(folder->called("rec_state 2 0 2"));
    EXPECT_TRUE(folder->called("rec_state 2 1 2"));

    QWidget seatView(&form);
    props->watchSeatView(2, &seatView);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&seatView, &enter);
    // Entering a watched seat view asks for that seat's view.
    EXPECT_TRUE(folder->called("ShowVxVideo 2 1 0"));
}

TEST_F(PropsTableTest, LeavingAndClosingEndThePlugin) {
    seatFour();
    loop->act(SessionIntent{intent::ConfirmExit{}});
    // Confirming exit ends the plug-in with InitExit(0) and unloads it. tableClosing afterwards
    // does not call InitExit(1).
    EXPECT_TRUE(folder->called("InitExit 0"));
    EXPECT_FALSE(props->loaded());
    EXPECT_FALSE(props->bankButton().button()->isVisibleTo(&form));
    props->tableClosing();
    EXPECT_EQ(folder->count("InitExit 1"), 0);
}

TEST_F(PropsTableTest, ARemovalDuringAHeldRoundEndExitsOnceTheRoundIsSettled) {
    seatFour();
    CommandFrame results{};
    results[kCommandByte] = commandByte(Command::PluginScoreReady);
    dispatch(results);
    settleRound();
    dispatch(encode(Removal{4, "服务器关闭"}));
    // A removal while the round is held does not exit yet.
    EXPECT_FALSE(folder->called("InitExit 0"));
    pass();
    EXPECT_EQ(state.roundCounter, 1);
    // The exit waits until the pass has settled the round.
    EXPECT_TRUE(folder->called("InitExit 0"));
}

// With chests: the round-end step starts the chest round, and the round settles when it is over.
TEST_F(PropsTableTest, AChestRoundRunsBetweenTheResultsAndTheSettlement) {
    folder->control->chestsAnswer = true;
    seatFour();
    // The plug-in's chest answer puts the model in WithChests.
    ASSERT_EQ(props->model().state(), PluginState::WithChests);
    props::ScoreInfo& score = folder->control->score;
    score.results[0].name = "昵称me";
    score.propBonus[1] = 500;
    score.propTexts[1] = "宝箱奖励 +500金币00255000";
    CommandFrame results{};
    results[kCommandByte] = commandByte(Command::PluginScoreReady);
    dispatch(results);
    settleRound();
    pass();
    EXPECT_TRUE(folder->called("GetScoreInfo"));
    EXPECT_EQ(state.roundCounter, 0);
    // With chests, the pass that gets the results starts the chest countdown instead of settling
    // the round.
    EXPECT_TRUE(loop->scheduler().armed(Task::ChestCountdown));
    // Nobody clicks: the countdown picks a chest, the reveal plays, and the round is settled.
    for (int second = 0; second < 6 && state.roundCounter == 0; ++second)
        loop->chestCountdownTick();
    // The reveal's timer and the flights' short pauses run on the window's own clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.roundCounter == 1; }, 20000));
    // The glow is shown during the reveal and removed afterwards, before the round settles.
    EXPECT_TRUE(folder->called("ShowGif 1 1"));
    EXPECT_TRUE(folder->called("ShowGif 1 0"));
    EXPECT_TRUE(folder->called("InitShowNext 0"));
    // The prize joined the seat's gain on the sheet.
    EXPECT_EQ(state.players[1].coins, 20000 + 100 + 500);
}

// The bank button lies on the lower panel beside the table buttons, wholly on the table and over
// none of its controls, at the table's own size and scaled for a small screen.
TEST_F(PropsTableTest, TheBankButtonCoversNothingAtEitherSize) {
    // Each size is checked on a freshly seated table. tableClosing at the end of the loop ends the
    // plug-in before the next seatFour loads it again.
    for (const QSize screen : {QSize(1280, 1024), QSize(800, 600)}) {
        form.sizeForScreen(screen);
        seatFour();
        const QRect bank = props->bankButton().button()->geometry();
        SCOPED_TRACE(screen.width());
        // The button must lie inside the lower panel Pic1 and overlap none of the listed controls.
        EXPECT_TRUE(form.Pic1->rect().contains(bank));
        std::vector<QWidget*> controls{form.Chat, form.Sysmsg[0], form.Sysmsg[1], form.Imgwealth, form.lbwealth};
        for (QWidget* b : form.AnNiu)
            controls.push_back(b);
        for (QWidget* w : controls)
            EXPECT_FALSE(w->geometry().intersects(bank)) << w->objectName().toStdString();
        props->tableClosing();
    }
}

class NoPluginTableTest : public PropsTableTest {
protected:
    void SetUp() override {
        // The folder is replaced before the base SetUp, which hands its directory to TableProps.
        folder = std::make_unique<PluginFolder>(false);
        PropsTableTest::SetUp();
    }
};

TEST_F(NoPluginTableTest, WithoutThePluginFileTheTablePlaysAsBefore) {
    seatFour();
    EXPECT_EQ(props->model().state(), PluginState::Off);
    EXPECT_FALSE(props->bankButton().button()->isVisibleTo(&form));
    // Without the plug-in, the marked chat frame still adds no chat line, and the round settles as
    // usual.
    dispatch(pluginChatFrame());
    EXPECT_TRUE(loop->chat().state().history.empty());
    settleRound();
    EXPECT_EQ(state.roundCounter, 1);
}

}  // namespace
}  // namespace vexal::apptest
