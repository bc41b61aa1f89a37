// The command line the lobby starts the table with.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/launchparams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    const LaunchParseResult result = parseLaunchParameters({reinterpret_cast<const char*>(data), size});
    if (const auto* params = std::get_if<LaunchParameters>(&result))
        ownPlayerFrom(*params);
    return 0;
}
