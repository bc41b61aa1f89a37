/*
 * Reads and writes the one video switch in an ini file under the program folder. A missing file is
 * settled by the source callback and written as on when a source exists. An existing file must
 * hold a strict number, where zero means off. Writing always stores "1" or "0".
 */
#include "core/videosetting.h"

#include <filesystem>

#include "core/numbers.h"
#include "core/inifile.h"

namespace vexal {

std::optional<bool> readVideoSetting(const std::string& programDir, const std::function<bool()>& sourceThere) {
    const std::filesystem::path path = std::filesystem::path(programDir) / kVideoSettingFile;
    classIniFile ini(path.string());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A null callback counts as no source: video is off and no file is created.
        if (!sourceThere || !sourceThere())
            return false;
        // The write's outcome does not matter: video is on either way.
        ini.WriteIniKey(kVideoSettingSection, kVideoSettingKey, "1");
        return true;
    }
    const std::optional<double> value =
        parseStrictNumber(ini.GetIniKey(kVideoSettingSection, kVideoSettingKey));
    if (!value) return std::nullopt;
    return *value != 0;
}

void writeVideoSetting(const std::string& programDir, bool on) {
    classIniFile ini((std::filesystem::path(programDir) / kVideoSettingFile).string());
    ini.WriteIniKey(kVideoSettingSection, kVideoSettingKey, on ? "1" : "0");
}

}  // namespace vexal
