// A round of the server's history as the frames one seat's table received.
#pragma once

#include <vector>

#include "model/replay.h"
#include "server/history.h"

namespace vexal {

// The table of `seat` seated as the round's seats were (the login answer and every seat's
// information as the server sends them), then every frame the server sent that seat during the
// round with its time. Only the seating when the round does not play through.
std::vector<ReplayFrame> replayFrames(const server::HistoryRound& round, int seat);

}  // namespace vexal
