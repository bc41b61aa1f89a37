/*
 * Walks a recorded frame list for replay. Construction indexes the play reports that are real
 * plays, and positions are frame indices from 0 to the frame count. `moveTo` reports whether
 * frames are applied onward from the old position or again from frame 0, which happens on any move
 * back. The stops that the steps walk are the start, the position just before the first play, the
 * position just after each play, and the end. `remainingHands` rebuilds each seat's hand at a
 * position by taking played cards out of the dealt hands.
 */
#include "model/replay.h"

#include "core/overloaded.h"
#include "net/frame.h"
#include "net/messages/play.h"

#include <algorithm>

namespace vexal {

ReplayModel::ReplayModel(std::vector<ReplayFrame> frames) : m_frames(std::move(frames)) {
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].frame[kCommandByte] != commandByte(Command::Play))
            continue;
        // The report that opens the round names the leader as both the seat and the next: it
        // only gives the first turn, and no seat played.
        const PlayReport report = decodePlayReport(m_frames[i].frame);
        if (report.cards.empty() && report.seatBit == report.nextSeatBit)
            continue;
        m_plays.push_back(i);
    }
}

int ReplayModel::playsDone() const {
    // Plays whose frame index lies below the position are already applied: with plays at 5 and 9
    // and position 9, the answer is 1.
    return static_cast<int>(std::count_if(m_plays.begin(), m_plays.end(), [&](size_t i) { return i < m_position; }));
}

std::optional<size_t> ReplayModel::positionAfterPlay(int k) const {
    if (k < 0 || k > playCount())
        return std::nullopt;
    // Play 0 means just before the first play, or the end when there is none; with plays at 5 and
    // 9, plays 0, 1 and 2 give 5, 6 and 10.
    if (k == 0)
        return m_plays.empty() ? m_frames.size() : m_plays.front();
    return m_plays[static_cast<size_t>(k - 1)] + 1;
}

std::vector<size_t> ReplayModel::stops() const {
    // With plays at 5 and 9 in 12 frames the stops are 0, 5, 6, 10 and 12; sorting and `unique`
    // merge the repeats, as when there are no plays and both the first-play position and the end
    // are the frame count.
    std::vector<size_t> out{0};
    for (int k = 0; k <= playCount(); ++k)
        out.push_back(*positionAfterPlay(k));
    out.push_back(m_frames.size());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<int64_t> ReplayModel::waitBeforeNext() const {
    if (atEnd())
        return std::nullopt;
    // The first frame is shown at once.
    if (m_position == 0)
        return 0;
    // The gap between the next frame's time and the last applied one, kept between 0 and
    // `kLongestReplayWaitMs`, then shortened by the speed: 3000 ms at speed 2 waits 1500 ms.
    const int64_t gap = std::clamp<int64_t>(m_frames[m_position].ms - m_frames[m_position - 1].ms, 0,
                                            kLongestReplayWaitMs);
    return static_cast<int64_t>(static_cast<double>(gap) / speed());
}

ReplayMove ReplayModel::moveTo(size_t target) {
    target = std::min(target, m_frames.size());
    // A move back carries true and a start of 0, so the frames up to the target are applied again
    // from the beginning; a move forward starts at the old position.
    const ReplayMove move = target < m_position ? ReplayMove{true, 0, target} : ReplayMove{false, m_position, target};
    m_position = target;
    return move;
}

// At the end the move goes nowhere, from and to alike.
ReplayMove ReplayModel::next() { return moveTo(atEnd() ? m_position : m_position + 1); }

ReplayMove ReplayModel::stepForward() {
    // The stops are sorted, so the first one past the position is the next.
    for (size_t stop : stops())
        if (stop > m_position)
            return moveTo(stop);
    return moveTo(m_position);
}

ReplayMove ReplayModel::stepBack() {
    const std::vector<size_t> all = stops();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it < m_position)
            return moveTo(*it);
    return moveTo(m_position);
}

std::optional<ReplayMove> ReplayModel::seekPlay(int k) {
    const std::optional<size_t> at = positionAfterPlay(k);
    if (!at)
        return std::nullopt;
    return moveTo(*at);
}

std::optional<ReplayMove> ReplayModel::act(const ReplayIntent& intent) {
    return std::visit(Overloaded{
                          [&](const intent::ReplayTogglePause&) -> std::optional<ReplayMove> {
                              m_paused = !m_paused;
                              return std::nullopt;
                          },
                          [&](const intent::ReplaySlower&) -> std::optional<ReplayMove> {
                              // The speed index stays within `kReplaySpeeds`.
                              if (m_speed > 0)
                                  --m_speed;
                              return std::nullopt;
                          },
                          [&](const intent::ReplayFaster&) -> std::optional<ReplayMove> {
                              if (m_speed + 1 < kReplaySpeeds.size())
                                  ++m_speed;
                              return std::nullopt;
                          },
                          // A step is to look at: the replay holds still where it lands.
                          [&](const intent::ReplayBack&) -> std::optional<ReplayMove> {
                              m_paused = true;
                              return stepBack();
                          },
                          [&](const intent::ReplayForward&) -> std::optional<ReplayMove> {
                              m_paused = true;
                              return stepForward();
                          },
                      },
                      intent);
}

namespace {
// A wild card's low byte carries the rank it stood for in its high half; the card is the same.
constexpr uint32_t kSameCardMask = 0xFFFFFF0Fu;
}  // namespace

std::array<std::vector<CardCode>, 4> remainingHands(const std::array<std::vector<CardCode>, 4>& dealt,
                                                    const std::vector<ReplayFrame>& frames, size_t upTo) {
    // A copy: the dealt hands are left as they were.
    std::array<std::vector<CardCode>, 4> left = dealt;
    upTo = std::min(upTo, frames.size());
    for (size_t i = 0; i < upTo; ++i) {
        const CommandFrame& f = frames[i].frame;
        if (f[kCommandByte] != commandByte(Command::Play))
            continue;
        const PlayReport report = decodePlayReport(f);
        std::vector<CardCode>& hand = left[static_cast<size_t>(bitIndex(report.seatBit))];
        for (CardCode played : report.cards) {
            // The mask ignores the rank a wild card stood for, so a wild card played as another
            // rank still removes the held card; each played card removes one copy only.
            const auto same = std::find_if(hand.begin(), hand.end(), [played](CardCode held) {
                return (static_cast<uint32_t>(held) & kSameCardMask) == (static_cast<uint32_t>(played) & kSameCardMask);
            });
            // A played card that is not found in the hand is skipped.
            if (same != hand.end())
                hand.erase(same);
        }
    }
    return left;
}

}  // namespace vexal
