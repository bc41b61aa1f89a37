// The video relay's message stream, split over arrivals as the input says, read as the relay and
// the table's transport read it. Every message read must be one the writer builds again and that
// reads back the same, and the reader never holds more than one message's bound.
// Input: pieces of a length byte and that many stream bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/input.h"
#include "net/videowire.h"

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal::videowire;
    vexal::fuzz::Cursor in({data, size});
    Reader reader;
    while (!in.empty() && !reader.failed()) {
        reader.feed(in.take(in.byte()));
        if (reader.buffered() > kLengthBytes + kMaxVideoMessage)
            fail("the reader holds more than one message");
        while (auto message = reader.next()) {
            const auto bytes = encode(*message);
            if (!bytes)
                fail("a message read cannot be written");
            Reader again;
            again.feed(*bytes);
            const auto back = again.next();
            if (!back || !(*back == *message) || again.next())
                fail("a message written reads back otherwise");
        }
    }
    return 0;
}
