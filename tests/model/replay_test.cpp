// The replay of a round without a window: where each play leaves it, the steps and the pace, the
// hands still held, and the frames the live table keeps of each round of its session.
#include "model/replay.h"
#include "model/replayrecord.h"

#include "../rules/cards.h"
#include "net/frame.h"
#include "net/messages/calling.h"
#include "net/messages/deal.h"
#include "net/messages/play.h"
#include "net/messages/seating.h"
#include "net/messages/settlement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexal {
namespace {

using testing::cards;

CommandFrame play(int seat, std::vector<CardCode> shown) {
    PlayReport p;
    p.seatBit = seatBit(seat);
    p.nextSeatBit = seatBit(seat + 1);
    p.type = shown.empty() ? 0 : 1;
    p.cards = std::move(shown);
    return encode(p);
}

CommandFrame settlement(int seat) {
    SettlementRecord r;
    r.seatBit = seatBit(seat);
    r.place = static_cast<uint8_t>(seat + 1);
    return encode(r);
}

// Seating (two frames), the deal, a calling turn and its answer at 0..300 ms, the report that
// gives seat 0 the lead, three plays at 1000, 9000 and 9500 ms, then the four settlement frames at
// 10000 ms: frames 0..11.
std::vector<ReplayFrame> round() {
    std::vector<ReplayFrame> f;
    f.push_back({0, encode(LoginAnswer{1, 15, 1, ""})});
    f.push_back({0, encode(Deal{1, cards("3d 4d 5d"), false, "", 7, false})});
    f.push_back({200, encode(CallingTurn{1, kOfferCallOrRoar})});
    f.push_back({300, encode(CallChoice{1, kChoicePass, 0, 0})});
    f.push_back({300, encode(PlayReport{1, 1, kTrickGoesOn, 0, 0, {}, 0, false, 15})});
    f.push_back({1000, play(0, cards("3d"))});
    f.push_back({9000, play(1, {})});
    f.push_back({9500, play(2, cards("Ks", 60))});
    for (int s = 0; s < 4; ++s)
        f.push_back({10000, settlement(s)});
    return f;
}

// The first play's position comes after the seating, deal and calling frames (0..4), not at frame
// 0, and the last play's comes before the settlement frames. A negative or too-large play number
// gives no position, and so does a seek to it.
TEST(ReplayModel, EachPlayLeavesTheTableAtItsFrameAndNoOtherPlayExists) {
    ReplayModel m(round());
    EXPECT_EQ(m.playCount(), 3);
    struct Case {
        int play;
        std::optional<size_t> position;
    };
    const Case cases[] = {
        {0, 5},  // the deal and the calling, not the first play
        {1, 6},  {2, 7}, {3, 8},  // the last play, not the settlement
        {-1, std::nullopt}, {4, std::nullopt}, {1000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.positionAfterPlay(c.play), c.position) << "play " << c.play;

    // With no plays in the record, play 0 stands after every frame, here just the one login frame,
    // and play 1 does not exist.
    ReplayModel none({{0, encode(LoginAnswer{1, 15, 1, ""})}});
    EXPECT_EQ(none.playCount(), 0);
    EXPECT_EQ(none.positionAfterPlay(0), size_t{1});
    EXPECT_FALSE(none.seekPlay(1));
}

// A forward step feeds frames from the current position and needs no rebuild; a backward step
// clears the table (rebuild, from 0) and feeds frames up to the earlier stop.
TEST(ReplayModel, StepsGoFromStopToStopAndBackRebuildsFromTheStart) {
    ReplayModel m(round());
    struct Step {
        bool forward;
        ReplayMove move;
        int playsDone;
    };
    // From the empty table to the end and back again; the ends hold.
    const Step steps[] = {
        {true, {false, 0, 5}, 0},   {true, {false, 5, 6}, 1},   {true, {false, 6, 7}, 2},
        {true, {false, 7, 8}, 3},   {true, {false, 8, 12}, 3},  {true, {false, 12, 12}, 3},
        {false, {true, 0, 8}, 3},   {false, {true, 0, 7}, 2},   {false, {true, 0, 6}, 1},
        {false, {true, 0, 5}, 0},   {false, {true, 0, 0}, 0},   {false, {false, 0, 0}, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        const ReplayMove got = s.forward ? m.stepForward() : m.stepBack();
        EXPECT_EQ(got.rebuild, s.move.rebuild) << "step " << i;
        EXPECT_EQ(got.from, s.move.from) << "step " << i;
        EXPECT_EQ(got.to, s.move.to) << "step " << i;
        EXPECT_EQ(m.position(), s.move.to) << "step " << i;
        EXPECT_EQ(m.playsDone(), s.playsDone) << "step " << i;
        ++i;
    }
}

// Seeking to play 2 from the start feeds frames 0..6. Seeking on to play 3 feeds only frame 7.
// Seeking back to play 1 cannot undo frames, so it replays 0..5 from an empty table.
TEST(ReplayModel, SeekingBackRebuildsAndSeekingOnFeedsOnlyWhatIsMissing) {
    ReplayModel m(round());
    ReplayMove mv = *m.seekPlay(2);
    EXPECT_FALSE(mv.rebuild);
    EXPECT_EQ(mv.from, 0u);
    EXPECT_EQ(mv.to, 7u);
    mv = *m.seekPlay(3);
    EXPECT_EQ(mv.from, 7u);
    EXPECT_EQ(mv.to, 8u);
    mv = *m.seekPlay(1);
    EXPECT_TRUE(mv.rebuild);
    EXPECT_EQ(mv.from, 0u);
    EXPECT_EQ(mv.to, 6u);
    EXPECT_FALSE(m.seekPlay(4));
    EXPECT_EQ(m.position(), 6u) << "a play that does not exist leaves the replay where it was";
}

// The wait before a frame is the gap between its recorded time and the one before, divided by the
// speed and capped at kLongestReplayWaitMs.
TEST(ReplayModel, ThePaceFollowsTheRecordScaledByTheSpeedWithLongThoughtsShortened) {
    ReplayModel m(round());
    EXPECT_EQ(m.waitBeforeNext(), 0) << "the first frame comes at once";
    for (int i = 0; i < 5; ++i)
        m.next();
    // After five frames the next one is frame 5. Frame 4 was at 300 ms and frame 5 is at 1000 ms,
    // so the wait is 700.
    EXPECT_EQ(m.waitBeforeNext(), 700);  // 300 → 1000 ms
    m.next();
    // Frame 5 at 1000 ms and frame 6 at 9000 ms are 8000 ms apart, which is more than the cap, so
    // the cap is used.
    EXPECT_EQ(m.waitBeforeNext(), kLongestReplayWaitMs) << "8 s of thought";
    m.act(intent::ReplayFaster{});
    EXPECT_DOUBLE_EQ(m.speed(), 2);
    EXPECT_EQ(m.waitBeforeNext(), kLongestReplayWaitMs / 2);
    // More presses of faster leave the speed at 4, and more presses of slower leave it at 0.5.
    for (int i = 0; i < 5; ++i)
        m.act(intent::ReplayFaster{});
    EXPECT_DOUBLE_EQ(m.speed(), 4);
    for (int i = 0; i < 5; ++i)
        m.act(intent::ReplaySlower{});
    EXPECT_DOUBLE_EQ(m.speed(), 0.5);
    m.next();
    EXPECT_EQ(m.waitBeforeNext(), 1000);  // 500 ms at half speed
    while (!m.atEnd())
        m.next();
    // At the end there is no next frame, so no wait is returned at all.
    EXPECT_FALSE(m.waitBeforeNext());
    const ReplayMove last = m.next();
    EXPECT_EQ(last.from, last.to) << "nothing past the end";
}

// Toggling pause returns no move. A step by hand returns its move and leaves playback paused, even
// if it was running just before.
TEST(ReplayModel, AStepHoldsThePlaybackStillAndPauseToggles) {
    ReplayModel m(round());
    EXPECT_FALSE(m.paused());
    EXPECT_FALSE(m.act(intent::ReplayTogglePause{}));
    EXPECT_TRUE(m.paused());
    m.act(intent::ReplayTogglePause{});
    EXPECT_FALSE(m.paused());
    const std::optional<ReplayMove> on = m.act(intent::ReplayForward{});
    ASSERT_TRUE(on);
    EXPECT_EQ(on->to, 5u);
    EXPECT_TRUE(m.paused());
    m.setPaused(false);
    const std::optional<ReplayMove> back = m.act(intent::ReplayBack{});
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->rebuild);
    EXPECT_TRUE(m.paused());
}

// Only frames up to upTo count. A pass removes nothing, and an upTo past the last frame counts
// every frame.
TEST(ReplayModel, RemainingHandsLoseWhatEachSeatPlayedWildCardsWhateverTheyStoodFor) {
    std::array<std::vector<CardCode>, 4> dealt{cards("3d 4d 5d SJ"), cards("6c 7c", 10), cards("Ks Ks", 60), {}};
    std::vector<ReplayFrame> frames;
    // Seat 0 plays 3d and its joker standing for a 3 (the rank in the suit byte's high half).
    const CardCode joker = dealt[0][3] | (3 << 4);
    // The joker leaves seat 0's hand although its code now carries a stood-for rank, which is why
    // seat 0 drops from 4 cards to 2 after the first frame.
    frames.push_back({0, play(0, {dealt[0][0], joker})});
    frames.push_back({0, play(1, {})});
    // Seat 2 holds two kings; only the second one, dealt[2][1], is played, and the first stays in
    // the hand.
    frames.push_back({0, play(2, {dealt[2][1]})});
    frames.push_back({0, play(0, {dealt[0][1]})});

    struct Case {
        size_t upTo;
        std::array<size_t, 4> sizes;
    };
    const Case cases[] = {{0, {4, 2, 2, 0}}, {1, {2, 2, 2, 0}}, {3, {2, 2, 1, 0}}, {4, {1, 2, 1, 0}}, {99, {1, 2, 1, 0}}};
    for (const Case& c : cases) {
        const auto left = remainingHands(dealt, frames, c.upTo);
        for (size_t s = 0; s < 4; ++s)
            EXPECT_EQ(left[s].size(), c.sizes[s]) << "after " << c.upTo << " frames, seat " << s;
    }
    const auto left = remainingHands(dealt, frames, 4);
    EXPECT_EQ(left[0], std::vector<CardCode>{dealt[0][2]});
    EXPECT_EQ(left[2], std::vector<CardCode>{dealt[2][0]}) << "the other copy of the king stays";
}

// The session of own seat 2 (bit 4) with four players, as the live table holds it at a deal.
SessionState seatedSession() {
    // Players are indexed by seat relative to own seat 2, and absoluteSeat turns each index into
    // the server seat behind its bit. Only relative seat 1 has a wealth multiple, 3, which matches
    // lastWealthMultiple.
    SessionState s;
    s.own.seatBit = 4;
    s.loggedIn = true;
    s.turnTimeLimit = 20;
    const char* names[4] = {"me", "next", "opp", "last"};
    for (int r = 0; r < 4; ++r) {
        PlayerRecord& p = s.players[static_cast<size_t>(r)];
        p.account = names[r];
        p.nickname = std::string("昵称") + names[r];
        p.coins = 1000 * (r + 1);
        p.seatBit = seatBit(absoluteSeat(r, 2));
        p.wealthMultiple = r == 1 ? 3 : 0;
    }
    s.lastWealthMultiple = 3;
    return s;
}

TEST(RoundRecorder, SeatingFramesDescribeTheSeatsAsTheSessionHoldsThem) {
    const SessionState s = seatedSession();
    // One login frame, then one seat frame for each of the four players.
    const std::vector<CommandFrame> frames = seatingFrames(s);
    ASSERT_EQ(frames.size(), 5u);
    const LoginAnswer login = decodeLoginAnswer(frames[0]);
    EXPECT_EQ(login.seatBit, 4);
    EXPECT_EQ(login.turnSeconds, 20);
    EXPECT_EQ(login.result, static_cast<uint8_t>(LoginResult::Accepted));
    std::vector<std::string> order;
    for (size_t i = 1; i < frames.size(); ++i) {
        const SeatInfo info = decodeSeatInfo(frames[i]);
        EXPECT_EQ(info.addresseeBit, 4);
        // relativeSeat undoes the mapping in seatedSession, so each seat frame is checked against
        // the player record it came from.
        const int r = relativeSeat(seatOfBit(info.seatBit), 2);
        const PlayerRecord& p = s.players[static_cast<size_t>(r)];
        EXPECT_EQ(info.nickname, p.nickname);
        EXPECT_EQ(info.coins, p.coins);
        EXPECT_EQ(info.wealthMultiple, p.wealthMultiple);
        order.push_back(info.account);
    }
    EXPECT_EQ(order.back(), "next") << "the seat whose wealth multiple the session took last comes last";
    // A session that is not seated yields no frames.
    EXPECT_TRUE(seatingFrames(SessionState{}).empty());
}

TEST(RoundRecorder, KeepsEachSettledRoundFromTheOwnDealUnderItsNumber) {
    SessionState s = seatedSession();
    RoundRecorder rec;
    auto chat = makeFrame(Command::Chat, 4);
    // The own bit is 4, so a deal addressed to bit 8 does not start a recording.
    rec.take(encode(Deal{8, cards("3d"), false, "", 1, false}), 100, s);  // another seat's deal
    EXPECT_FALSE(rec.recording());
    rec.take(encode(Deal{4, cards("3d 4d"), false, "", 1, false}), 1000, s);
    EXPECT_TRUE(rec.recording());
    rec.take(chat, 1100, s);
    rec.take(play(2, cards("3d")), 1500, s);
    for (int seat = 0; seat < 3; ++seat)
        rec.take(settlement(seat), 2000, s);
    // A round is kept only when all four seats have settled.
    EXPECT_EQ(rec.roundsKept(), 0u) << "three settlement frames settle nothing";
    // The round counter is set before the last settlement. The round is then kept under number 5,
    // one past it, and nothing is kept under 4.
    s.roundCounter = 4;
    rec.take(settlement(3), 2100, s);
    EXPECT_FALSE(rec.recording());
    ASSERT_EQ(rec.roundsKept(), 1u);
    const std::vector<ReplayFrame>* kept = rec.round(5);
    ASSERT_NE(kept, nullptr);
    // Seating (login + 4 seats), deal, play, four settlements; the chat line stays out.
    ASSERT_EQ(kept->size(), 11u);
    EXPECT_EQ(commandOf((*kept)[5].frame), commandByte(Command::Deal));
    EXPECT_EQ((*kept)[5].ms, 0);
    EXPECT_EQ((*kept)[6].ms, 500);
    EXPECT_EQ((*kept)[10].ms, 1100);
    EXPECT_EQ(rec.round(4), nullptr);

    // A round cut off by a removal is not kept; a new login forgets the session's rounds.
    rec.take(encode(Deal{4, cards("3d 4d"), false, "", 2, false}), 5000, s);
    // The removal throws away the round being recorded, so the four settlements after it add
    // nothing.
    rec.take(makeFrame(Command::Removal, 4), 5100, s);
    for (int seat = 0; seat < 4; ++seat)
        rec.take(settlement(seat), 6000, s);
    EXPECT_EQ(rec.roundsKept(), 1u);
    // The login answer clears every round kept so far.
    rec.take(encode(LoginAnswer{4, 15, 1, ""}), 7000, s);
    EXPECT_EQ(rec.roundsKept(), 0u);
}

}  // namespace
}  // namespace vexal
