// The replay of a recorded round: the frames one seat received with the time each came, where the
// replay stands, and how it moves — frame by frame at the recorded pace scaled by the speed, a step
// to the next or the last play, or straight to a play. Plain C++: the replay window carries the
// moves out on a table of its own and draws the controls from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "net/command.h"
#include "rules/card.h"

namespace vexal {

struct ReplayFrame {
    int64_t ms = 0;  // since the deal
    CommandFrame frame{};
};

// How the table gets to a new position: the frames [from, to) fed in order. A rebuild starts from
// a fresh table (from is 0) and feeds them without drawing them, the table drawn once at the end;
// otherwise they are fed as the live table took them, animations and all.
struct ReplayMove {
    bool rebuild = false;
    size_t from = 0;
    size_t to = 0;
};

// The control strip's buttons.
namespace intent {
struct ReplayTogglePause {};
struct ReplayBack {};
struct ReplayForward {};
struct ReplaySlower {};
struct ReplayFaster {};
}  // namespace intent
using ReplayIntent = std::variant<intent::ReplayTogglePause, intent::ReplayBack, intent::ReplayForward,
                                  intent::ReplaySlower, intent::ReplayFaster>;

inline constexpr std::array<double, 4> kReplaySpeeds = {0.5, 1, 2, 4};
// A player who thought for half a minute is not waited for in full: at speed 1 no wait between two
// frames is longer than this.
inline constexpr int64_t kLongestReplayWaitMs = 3000;

class ReplayModel {
public:
    explicit ReplayModel(std::vector<ReplayFrame> frames);

    const std::vector<ReplayFrame>& frames() const { return m_frames; }
    size_t position() const { return m_position; }  // frames fed so far
    bool atEnd() const { return m_position >= m_frames.size(); }

    // The plays are the round's command 6 frames (a pass is a play too), all but the one that
    // only opens the round by giving the leader the first turn.
    int playCount() const { return static_cast<int>(m_plays.size()); }
    int playsDone() const;
    // Where the table stands after play k: k = 0 before the first play (the deal and the calling
    // done), k = playCount() after the last, before the settlement. Nothing for any other k.
    std::optional<size_t> positionAfterPlay(int k) const;

    bool paused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    double speed() const { return kReplaySpeeds[m_speed]; }

    // The next frame at the recorded pace: its wait at the current speed, nothing at the end.
    std::optional<int64_t> waitBeforeNext() const;
    ReplayMove next();
    // To the next stop (the start, each play, the end), or back to the last one before here.
    ReplayMove stepForward();
    ReplayMove stepBack();
    // Straight to the table after play k; nothing when there is no such play.
    std::optional<ReplayMove> seekPlay(int k);
    // Straight to the end: the settlement shown.
    ReplayMove seekEnd() { return moveTo(m_frames.size()); }
    // A button of the strip: the move it asks for, if any (pause and speed only change the pace).
    std::optional<ReplayMove> act(const ReplayIntent& intent);

private:
    ReplayMove moveTo(size_t target);
    std::vector<size_t> stops() const;

    std::vector<ReplayFrame> m_frames;
    std::vector<size_t> m_plays;  // frame index of each play
    size_t m_position = 0;
    size_t m_speed = 1;
    bool m_paused = false;
};

// Every seat's cards still in hand after the frames `frames[0, upTo)`: the dealt hands (by absolute
// seat) less the cards each seat's play reports carried. A wild card is matched whatever rank it
// stood for.
std::array<std::vector<CardCode>, 4> remainingHands(const std::array<std::vector<CardCode>, 4>& dealt,
                                                    const std::vector<ReplayFrame>& frames, size_t upTo);

}  // namespace vexal
