// Frames for the prop plug-in (44, 45, 46 and the thrown props in 19) as the plug-in reads them,
// with the four seats placed as the table places them, then the score sheet it answers.
// Input: settings bytes (0: the own absolute seat, 1: requests made before the frames), then frames.
#include <cstddef>
#include <cstdint>

#include "fuzz/input.h"
#include "net/messages/props.h"
#include "props/plugin/propstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    const fuzz::Records input({data, size}, kFrameSize);
    props::PropState state;
    const int own = input.setting(0) & 3;
    for (int relative = 0; relative < 4; ++relative) {
        props::SeatInfo seat;
        seat.nickname = "p" + std::to_string(relative);
        seat.shownName = seat.nickname;
        seat.relativeSeat = relative;
        seat.seatBit = 1 << ((own + relative) & 3);
        seat.hasCredit = true;
        state.seat(seat);
    }
    const uint8_t requests = input.setting(1);
    if (requests & 1)
        state.hello();
    if (requests & 2)
        state.buy(kPropFlower, 3);
    if (requests & 4)
        state.deposit("100");
    if (requests & 8)
        state.useCounter();
    state.roundStarted();
    for (size_t k = 0; k < input.count(); ++k) {
        const CommandFrame frame = fuzz::frameOf(input.at(k));
        decodePropRequest(frame);
        state.receive(frame);
        if (requests & 16)
            state.throwAtTarget(kPropEgg);
    }
    state.roundEnded();
    props::ScoreInfo info;
    state.scoreInfo(info);
    return 0;
}
