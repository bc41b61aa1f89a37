// The INI files the table reads (chat.ini's quick phrases, the settings): the input is the file.
// A key written must read back as written, whatever else the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/inifile.h"
#include "model/chat.h"

namespace {

// One file per fuzzing process, in memory where the system offers a folder there (every run
// rewrites it), else in the temporary folder; removed at exit.
std::filesystem::path iniFolder() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
    return base / ("vexal-fuzz-ini-" + std::to_string(getpid()));
}

const std::string& iniPath() {
    static const std::string path = [] {
        std::filesystem::create_directories(iniFolder());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(iniFolder(), ec);
        });
        return (iniFolder() / "chat.ini").string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    {
        std::ofstream out(iniPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    classIniFile ini(iniPath());
    loadQuickPhrases(ini);
    ini.GetIniKey("Phrase1", "num");
    ini.GetIniKey(" set ", "VALUE");
    if (ini.WriteIniKey("Set", "Value", "written")) {
        const std::string back = ini.GetIniKey("Set", "Value");
        if (back != "written") {
            std::fprintf(stderr, "a written key reads back as \"%s\"\n", back.c_str());
            std::abort();
        }
    }
    return 0;
}
