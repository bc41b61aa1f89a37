// The prop plug-in's decisions: loading, the held fourth settlement frame, the outbox, keys and
// buttons. The steps are checked by what they are and carry.
#include "model/pluginmodel.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexal {
namespace {

template <typename T>
int countOf(const PluginSteps& steps) {
    int n = 0;
    // Counts every step holding alternative T, in any position.
    for (const PluginStep& s : steps) n += std::holds_alternative<T>(s);
    return n;
}

template <typename T>
const T* first(const PluginSteps& steps) {
    // The returned pointer points into steps, so it is valid only while that list is alive.
    for (const PluginStep& s : steps)
        if (const T* t = std::get_if<T>(&s))
            return t;
    return nullptr;
}

// The first step of a kind, or one made up when there is none.
template <typename T>
T firstOr(const PluginSteps& steps) {
    const T* t = first<T>(steps);
    // Falls back to a default T, so the outbox lambdas can compare fields without checking for
    // null.
    return t ? *t : T{};
}

// The kinds of the steps in order, for the round-end sequences.
std::vector<size_t> kinds(const PluginSteps& steps) {
    std::vector<size_t> out;
    // The variant's alternative indexes, so a whole round-end sequence can be compared with a
    // single check.
    for (const PluginStep& s : steps) out.push_back(s.index());
    return out;
}
template <typename T>
constexpr size_t kindOf() {
    // Builds a default T to read its index in PluginStep, so every step kind used here must be
    // default-constructible.
    return PluginStep(T{}).index();
}

class PluginModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.loggedIn = true;
        session.launch.account = "me";
        session.launch.password = "pw";
        session.launch.propSwitch = 1;
        // The number the Load step is expected to carry as pluginNumber.
        session.launch.propNumber = 9;
        session.own.seatBit = 4;
        for (size_t r = 0; r < 4; ++r) {
            session.players[r].nickname = "nick" + std::to_string(r);
            session.players[r].account = "acc" + std::to_string(r);
            // Every seat starts with coins. The hand-over test sets one seat to 0 to show it only
            // gets cleared.
            session.players[r].coins = 1000;
            session.shownNames[r] = "acc" + std::to_string(r);
        }
    }
    // Loaded through the first seat information, started as asked.
    PluginSteps load(bool chests = false) {
        // Only the first seat information asks for a load. The answer (present, started, chests)
        // then sets the state.
        const PluginSteps asked = model.seatDescribed(0);
        EXPECT_EQ(countOf<plugin::Load>(asked), 1);
        return model.loadAnswered(true, true, chests);
    }
    // Four settlement frames; returns how many were held.
    int roundEnds() {
        int held = 0;
        for (int i = 0; i < 4; ++i) {
            bool h = false;
            // The held flag is an out parameter, set only for a frame the model keeps back.
            model.settlementRecord(SettlementRecord{}, h);
            held += h;
        }
        return held;
    }

    // The plug-in's results came, then the round's four frames: the fourth is held.
    void roundEndWithResults() {
        // Results arrive before the four frames, so the fourth is held waiting for score
        // information.
        model.resultsArrived();
        EXPECT_EQ(roundEnds(), 1);
    }

    SessionState session;
    // Declared after session so that session is built first. Changes to session after
    // construction, such as a seat's credit, are seen by later calls.
    PluginModel model{session};
};

TEST_F(PluginModelTest, TheSeatInformationLoadsOnlyWhenEverythingAllowsIt) {
    const struct {
        const char* name;
        bool pluginOff;
        bool loggedIn;
        bool loads;
    } cases[] = {
        {"allowed", false, true, true},
        {"refused by the frame or the launch", true, true, false},
        {"not logged in", false, false, false},
    };
    for (const auto& c : cases) {
        // Each case copies the fixture's session, so its switches do not leak into other cases.
        SessionState s = session;
        s.pluginOff = c.pluginOff;
        s.loggedIn = c.loggedIn;
        PluginModel m(s);
        const PluginSteps steps = m.seatDescribed(0);
        const auto* l = first<plugin::Load>(steps);
        ASSERT_EQ(l != nullptr, c.loads) << c.name;
        // Nothing is forwarded before the plug-in says it started.
        EXPECT_FALSE(m.loaded()) << c.name;
        if (!c.loads) {
            EXPECT_EQ(m.state(), PluginState::Off) << c.name;
            // Once Off, a later seat information does nothing at all.
            EXPECT_TRUE(m.seatDescribed(1).empty()) << c.name;
            continue;
        }
        EXPECT_EQ(l->account, "me");
        EXPECT_EQ(l->password, "pw");
        EXPECT_EQ(l->pluginNumber, 9);
    }
}

TEST_F(PluginModelTest, TheStartsAnswerSetsTheState) {
    const struct {
        bool present, started, chests;
        PluginState state;
        bool ready;
    } cases[] = {
        {false, false, false, PluginState::Off, false},
        {true, false, false, PluginState::NotLoaded, false},
        {true, true, false, PluginState::Started, true},
        {true, true, true, PluginState::WithChests, true},
    };
    for (const auto& c : cases) {
        PluginModel m(session);
        m.seatDescribed(0);
        // Not present gives Off. Present but not started gives NotLoaded. Started gives Started,
        // or WithChests when chests were announced.
        const PluginSteps steps = m.loadAnswered(c.present, c.started, c.chests);
        EXPECT_EQ(m.state(), c.state);
        EXPECT_EQ(m.ready(), c.ready);
        const auto* bank = first<plugin::BankButton>(steps);
        EXPECT_EQ(bank != nullptr && bank->shown, c.started);
        // The seat that started the loading is handed over once the plug-in runs.
        EXPECT_EQ(countOf<plugin::SetUserinfo>(steps), c.started ? 1 : 0);
    }
}

TEST_F(PluginModelTest, ASeatWithCoinsIsHandedOverAfterItIsClearedAndARefusalClosesThePlugin) {
    load();
    session.players[2].credit = 5;
    session.players[2].sex = 1;
    session.players[2].seatBit = 1;
    // A running plug-in gets each seat cleared first and then handed over. The seat carries its
    // index, seat bit, credit flag, sex and nickname.
    PluginSteps steps = model.seatDescribed(2);
    ASSERT_EQ(kinds(steps),
              (std::vector<size_t>{kindOf<plugin::ClearUser>(), kindOf<plugin::SetUserinfo>()}));
    const PropSeat& seat = std::get<plugin::SetUserinfo>(steps[1]).seat;
    EXPECT_EQ(seat.relativeSeat, 2);
    EXPECT_EQ(seat.seatBit, 1);
    EXPECT_TRUE(seat.hasCredit);
    EXPECT_EQ(seat.sex, 1);
    EXPECT_EQ(seat.nickname, "nick2");

    session.players[3].coins = 0;
    steps = model.seatDescribed(3);
    // A seat with no coins is only cleared, never handed over.
    EXPECT_EQ(kinds(steps), (std::vector<size_t>{kindOf<plugin::ClearUser>()}));

    // A refusal exits with reason 0 and turns the plug-in Off for the session, not merely
    // NotLoaded.
    steps = model.userRefused();
    ASSERT_NE(first<plugin::Exit>(steps), nullptr);
    EXPECT_EQ(first<plugin::Exit>(steps)->why, 0);
    EXPECT_EQ(model.state(), PluginState::Off);
    // Off for the session: the next seat information loads nothing.
    EXPECT_TRUE(model.seatDescribed(1).empty());
}

TEST_F(PluginModelTest, ARefusalInALaterSeatInformationClosesARunningPlugin) {
    load();
    // A refusal that appears in a later seat information closes the already running plug-in with
    // one Exit.
    session.pluginOff = true;
    const PluginSteps steps = model.seatDescribed(1);
    EXPECT_EQ(countOf<plugin::Exit>(steps), 1);
    EXPECT_EQ(model.state(), PluginState::Off);
}

TEST_F(PluginModelTest, TheFourthSettlementFrameIsHeldOnlyWhileThePluginRuns) {
    // Before loading, no frame is held.
    EXPECT_EQ(roundEnds(), 0);
    load();
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 4; ++i) {
            bool held = false;
            const PluginSteps steps = model.settlementRecord(SettlementRecord{}, held);
            EXPECT_EQ(held, i == 4) << i;
            EXPECT_EQ(countOf<plugin::InitShowEnd>(steps), i == 4 ? 1 : 0) << i;
        }
        // Called between rounds, after which the next round's fourth frame is held again.
        model.roundEndStep();
    }
}

TEST_F(PluginModelTest, WithoutResultsTheHeldFrameIsSettledOnTheNextPass) {
    load();
    SettlementRecord fourth;
    // The seat bit marks this record, so the Settle can be shown to carry the held frame itself.
    fourth.seatBit = 8;
    for (int i = 0; i < 3; ++i) {
        bool h = false;
        model.settlementRecord(SettlementRecord{}, h);
    }
    bool held = false;
    model.settlementRecord(fourth, held);
    ASSERT_TRUE(held);
    // Without results, the next pass settles the held frame and moves on to the next display, not
    // a new round. A later pass finds nothing to do.
    const PluginSteps steps = model.roundEndStep();
    ASSERT_EQ(kinds(steps), (std::vector<size_t>{kindOf<plugin::Settle>(), kindOf<plugin::InitShowNext>()}));
    EXPECT_EQ(std::get<plugin::Settle>(steps[0]).record.seatBit, 8);
    EXPECT_FALSE(std::get<plugin::InitShowNext>(steps[1]).newRound);
    EXPECT_FALSE(model.roundEndRequested());
    EXPECT_TRUE(model.roundEndStep().empty());
}

TEST_F(PluginModelTest, WithResultsTheFrameWaitsForTheScoreInformation) {
    for (bool chests : {false, true}) {
        PluginModel m(session);
        m.seatDescribed(0);
        m.loadAnswered(true, true, chests);
        m.resultsArrived();
        for (int i = 0; i < 4; ++i) {
            bool h = false;
            m.settlementRecord(SettlementRecord{}, h);
        }
        // Not filled yet: asked again on every pass.
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(kinds(m.roundEndStep()), (std::vector<size_t>{kindOf<plugin::AskScoreInfo>()}));
            // A first argument of 0 is treated as not yet filled, so no steps follow and the next
            // pass asks again.
            EXPECT_TRUE(m.scoreInfoAnswered(0, {}).empty());
        }
        PropScoreInfo info;
        info.propTexts[1] = "宝箱奖励 +300金币00255000";
        info.propBonus[1] = 300.5;
        // The answer's prop texts and bonuses are passed on in a PropScore step, which comes
        // first.
        PluginSteps steps = m.scoreInfoAnswered(1, info);
        ASSERT_GE(steps.size(), 2u);
        const auto& score = std::get<plugin::PropScore>(steps[0]);
        EXPECT_EQ(score.texts[1], info.propTexts[1]);
        EXPECT_EQ(score.bonus[1], 300.5);
        if (chests) {
            EXPECT_EQ(kinds(steps),
                      (std::vector<size_t>{kindOf<plugin::PropScore>(), kindOf<plugin::ChestRound>()}));
            // The chest round settles when it is over.
            steps = m.chestRoundOver();
        } else {
            // Drops the PropScore so both paths can be compared on the same settling tail.
            steps.erase(steps.begin());
        }
        EXPECT_EQ(kinds(steps),
                  (std::vector<size_t>{kindOf<plugin::Settle>(), kindOf<plugin::InitShowNext>()}));
        EXPECT_FALSE(m.resultsReady());
        EXPECT_TRUE(m.roundEndStep().empty());
    }
}

TEST_F(PluginModelTest, APluginLostWhileAFrameIsHeldStillLetsTheRoundSettle) {
    load();
    roundEndWithResults();
    // Losing the plug-in still lets the held frame settle, but without the following InitShowNext.
    model.failed();
    EXPECT_FALSE(model.loaded());
    EXPECT_EQ(kinds(model.roundEndStep()), (std::vector<size_t>{kindOf<plugin::Settle>()}));
}

TEST_F(PluginModelTest, ARemovalWaitsForTheHeldRoundEndBeforeTheExit) {
    load();
    roundEndWithResults();
    // A removal is deferred while a round end is held, and so is the exit that follows it. The
    // plug-in stays loaded.
    EXPECT_TRUE(model.removed().empty());
    // The leave that follows a removal does not go before it either.
    EXPECT_TRUE(model.exit(0).empty());
    EXPECT_TRUE(model.loaded());
    const PluginSteps steps = model.roundEndStep();
    EXPECT_EQ(kinds(steps).front(), kindOf<plugin::AskScoreInfo>());
    // Answering the score request settles the round and then exits with reason 0, leaving the
    // state NotLoaded.
    const PluginSteps settled = model.scoreInfoAnswered(1, {});
    ASSERT_EQ(countOf<plugin::Settle>(settled), 1);
    ASSERT_EQ(countOf<plugin::Exit>(settled), 1);
    EXPECT_EQ(first<plugin::Exit>(settled)->why, 0);
    EXPECT_EQ(model.state(), PluginState::NotLoaded);

    // Without a held round end the removal closes the plug-in at once.
    PluginModel other(session);
    other.seatDescribed(0);
    other.loadAnswered(true, true, false);
    EXPECT_EQ(countOf<plugin::Exit>(other.removed()), 1);
}

TEST_F(PluginModelTest, OutboxItemsByKind) {
    load();
    // Builds an outbox item. The frame is filled with 7s so the check on its last byte can tell it
    // was passed through.
    auto item = [](int kind, std::string text, std::vector<int> a = {}, size_t frame = 0) {
        PropOutboxItem i;
        i.kind = kind;
        i.text = std::move(text);
        i.listA = std::move(a);
        i.frame.assign(frame, 7);
        return i;
    };
    const struct {
        const char* name;
        PropOutboxItem item;
        std::function<bool(const PluginSteps&)> acts;
    } cases[] = {
        {"a chat line", item(0, "送出鲜花"),
         [](const PluginSteps& s) {
             return s.size() == 1 && firstOr<plugin::ChatLine>(s).text == "送出鲜花";
         }},
        {"an empty chat line", item(0, ""), [](const PluginSteps& s) { return s.empty(); }},
        {"a notice", item(1, "恭喜", {100, 50, 10, 20}),
         [](const PluginSteps& s) {
             // A notice must carry exactly four numbers, and a frame must be exactly 272 bytes
             // long. Anything else is dropped.
             return s.size() == 1 && firstOr<plugin::Notice>(s).listA == std::vector<int>{100, 50, 10, 20};
         }},
        {"a notice without its place", item(1, "恭喜", {100, 50, 10}),
         [](const PluginSteps& s) { return s.empty(); }},
        {"a frame", item(2, "", {}, 272),
         [](const PluginSteps& s) { return s.size() == 1 && firstOr<plugin::Send>(s).frame[271] == 7; }},
        {"a frame not 272 long", item(2, "", {}, 271), [](const PluginSteps& s) { return s.empty(); }},
        {"a portrait click", item(3, "2"),
         [](const PluginSteps& s) { return s.size() == 1 && firstOr<plugin::PortraitClick>(s).seat == 2; }},
        {"a click on the own portrait", item(3, "0"), [](const PluginSteps& s) { return s.empty(); }},
        {"a click past the seats", item(3, "4"), [](const PluginSteps& s) { return s.empty(); }},
        {"Esc on the hand", item(4, "27"),
         [](const PluginSteps& s) { return s.size() == 1 && firstOr<plugin::HandKey>(s).key == 27; }},
        {"F1 on the hand", item(4, "112"),
         [](const PluginSteps& s) { return s.size() == 1 && firstOr<plugin::HandKey>(s).key == 112; }},
        {"a key the hand does not take", item(4, "65"), [](const PluginSteps& s) { return s.empty(); }},
        {"the pointer over the own portrait", item(5, "0"),
         [](const PluginSteps& s) { return s.size() == 1 && firstOr<plugin::PortraitHover>(s).seat == 0; }},
        {"the pointer past the seats", item(5, "4"), [](const PluginSteps& s) { return s.empty(); }},
        {"no number", item(5, "x"), [](const PluginSteps& s) { return s.size() == 1; }},
        {"an unknown kind", item(6, "1"), [](const PluginSteps& s) { return s.empty(); }},
    };
    // Each item produces at most one step, and only the step its kind allows.
    for (const auto& c : cases) {
        const PluginSteps steps = model.outboxItem(c.item);
        EXPECT_LE(steps.size(), 1u) << c.name;
        EXPECT_TRUE(c.acts(steps)) << c.name;
    }
}

TEST_F(PluginModelTest, KeysAndButtonsReachThePluginOnlyWhileItRuns) {
    auto keyCode = [](const PluginSteps& s) {
        // 0 and -1 stand for no step in these checks.
        return s.empty() ? 0 : std::get<plugin::SetKeyDown>(s[0]).code;
    };
    auto bank = [](const PluginSteps& s) {
        return s.empty() ? -1 : std::get<plugin::SetBankState>(s[0]).state;
    };
    EXPECT_EQ(keyCode(model.functionKey(2)), 0);
    EXPECT_EQ(bank(model.escape()), -1);
    EXPECT_EQ(bank(model.bankButton()), -1);
    load();
    // Function keys 1 to 6 map to key codes 112 to 117. Any other number sends nothing.
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(keyCode(model.functionKey(n)), 111 + n);
    EXPECT_EQ(keyCode(model.functionKey(7)), 0);
    EXPECT_EQ(bank(model.escape()), 2);
    EXPECT_EQ(bank(model.bankButton()), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bank(model.tableButton(i)), (i == 3 || i == 5 || i == 6 || i == 8) ? 2 : -1) << i;
    EXPECT_EQ(countOf<plugin::UpdataMyProp>(model.exitConfirmClosed()), 1);
    EXPECT_EQ(countOf<plugin::FixBuffPos>(model.resized()), 1);
    const PluginSteps up = model.connection(false);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(std::get<plugin::RecState>(up[0]).what, 3);
    EXPECT_FALSE(std::get<plugin::RecState>(up[0]).on);
}

TEST_F(PluginModelTest, TheSeatViewIsAskedOnceAndHiddenOverTheBackground) {
    load();
    // The first hover over a seat asks the plug-in to show its view. Further hovers, even over
    // another seat, ask nothing until the answer comes.
    PluginSteps steps = model.pointerOverSeat(2);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(std::get<plugin::ShowVxVideo>(steps[0]).show);
    EXPECT_TRUE(model.pointerOverSeat(2).empty());
    EXPECT_TRUE(model.pointerOverSeat(3).empty());
    // The view counts as shown only when the plug-in reports it shown. Only then is it hidden once
    // over the background.
    model.videoShown(2, true);
    steps = model.pointerOverBackground();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(std::get<plugin::ShowVxVideo>(steps[0]).seat, 2);
    EXPECT_FALSE(std::get<plugin::ShowVxVideo>(steps[0]).show);
    EXPECT_TRUE(model.pointerOverBackground().empty());
    // A view the plug-in did not show is not hidden.
    model.pointerOverSeat(1);
    model.videoShown(1, false);
    EXPECT_TRUE(model.pointerOverBackground().empty());
}

TEST_F(PluginModelTest, ANewRoundClearsTheChestsAndThePropLines) {
    // Before loading, a new round sends nothing. Once loaded, it clears the chests, starts a new
    // display and blanks the prop lines.
    EXPECT_TRUE(model.newRound().empty());
    load();
    const PluginSteps steps = model.newRound();
    EXPECT_EQ(kinds(steps),
              (std::vector<size_t>{kindOf<plugin::ChestsCleared>(), kindOf<plugin::InitShowNext>(),
                                   kindOf<plugin::PropScore>()}));
    EXPECT_TRUE(std::get<plugin::InitShowNext>(steps[1]).newRound);
    EXPECT_EQ(std::get<plugin::PropScore>(steps[2]).texts[0], "");
}

TEST_F(PluginModelTest, TheExitClosesThePluginUntilTheNextSeatInformation) {
    load();
    // Exit passes its reason on, unloads the chests and sends a BankButton. It leaves the plug-in
    // NotLoaded rather than Off, so the next seat information loads it again.
    PluginSteps steps = model.exit(1);
    EXPECT_EQ(kinds(steps), (std::vector<size_t>{kindOf<plugin::Exit>(), kindOf<plugin::ChestsUnloaded>(),
                                                 kindOf<plugin::BankButton>()}));
    EXPECT_EQ(std::get<plugin::Exit>(steps[0]).why, 1);
    EXPECT_EQ(model.state(), PluginState::NotLoaded);
    EXPECT_FALSE(model.ready());
    EXPECT_TRUE(model.exit(0).empty());
    EXPECT_EQ(countOf<plugin::Load>(model.seatDescribed(0)), 1);
}

}  // namespace
}  // namespace vexal
