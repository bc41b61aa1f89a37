// The rounds of this session as the table received them, kept so that the session record (历史)
// can replay any of them: from the own deal to the fourth settlement frame, behind the seating the
// table had at the deal.
#pragma once

#include <map>
#include <vector>

#include "model/replay.h"
#include "model/session.h"

namespace vexal {

// The frames that seat a fresh table as `session` is seated: a login answer for the own seat, then
// the information of every seated player as the session holds it now (coins after the rounds
// already played, wealth multiples), the one whose wealth multiple the session took last coming
// last. Empty while the table has no seat.
std::vector<CommandFrame> seatingFrames(const SessionState& session);

class RoundRecorder {
public:
    // Every frame the table takes from the server, in order and before it is handled; `ms` from a
    // steady clock. A deal to the own seat starts a round (behind the seating of `session` as it
    // stands before the deal); the fourth settlement frame ends it, kept under the round number
    // the settlement gives it. A login answer starts a new session, forgetting every round kept.
    void take(const CommandFrame& frame, int64_t ms, const SessionState& session);

    // The frames of settled round `number` (as the session record counts them); null if not kept.
    const std::vector<ReplayFrame>* round(int number) const;
    size_t roundsKept() const { return m_rounds.size(); }
    bool recording() const { return m_recording; }

private:
    std::vector<ReplayFrame> m_current;
    bool m_recording = false;
    int m_settlements = 0;
    int64_t m_dealMs = 0;
    std::map<int, std::vector<ReplayFrame>> m_rounds;
};

}  // namespace vexal
