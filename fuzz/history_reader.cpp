// The round history as the replay program reads it: any bytes, line by line. A line is either a
// round or an error with its number; a round read writes the same line again, and its frames can
// be rebuilt for every seat.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "net/command.h"
#include "server/history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    using namespace vexal::server;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const HistoryFile file = readHistory(in);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    lines += !text.empty() && text.back() != '\n';
    for (const HistoryError& e : file.errors)
        if (e.line < 1 || e.line > lines || e.what.empty()) {
            std::fprintf(stderr, "an error on line %d of %d: %s\n", e.line, lines, e.what.c_str());
            std::abort();
        }
    for (const HistoryRound& round : file.rounds) {
        const std::string line = historyLine(round);
        HistoryRound again;
        std::string error;
        if (!parseHistoryLine(line, again, error) || historyLine(again) != line) {
            std::fprintf(stderr, "a round read does not read back as written: %s\n", error.c_str());
            std::abort();
        }
        for (int seat = 0; seat < 4; ++seat) {
            const std::vector<TimedFrame> frames = framesForSeat(round, seat);
            if (frames.empty() || frames.front().frame[kCommandByte] != commandByte(Command::Deal)) {
                std::fprintf(stderr, "no frames rebuilt for seat %d of a round read\n", seat);
                std::abort();
            }
        }
    }
    return 0;
}
