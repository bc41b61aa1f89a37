// Code page 936 both ways: bytes from the wire to the program's UTF-8 and UTF-8 to the wire.
// Input: byte 0 picks the direction's mix, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/input.h"
#include "net/cp936.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    fuzz::Cursor in({data, size});
    const uint8_t mode = in.byte();
    const auto rest = in.rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const std::string utf8 = cp936ToUtf8(text);
    utf8ToCp936(utf8);
    if (mode & 1) {
        utf8ToCp936(text);
        for (uint16_t code : cp936Codes(text))
            cp936CharToUtf8(code);
    }
    if (rest.size() >= 2)
        cp936CharToUtf8(static_cast<uint16_t>(rest[0] << 8 | rest[1]));
    return 0;
}
