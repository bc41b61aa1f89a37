// The video switch kept in "vidiosetting.ini" in the program's folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexal {

constexpr std::string_view kVideoSettingFile = "vidiosetting.ini";
constexpr std::string_view kVideoSettingSection = "vidiosetting";
constexpr std::string_view kVideoSettingKey = "vidiovalue";

// Whether video chat is on. A missing file means on only when the table has a video source
// (`sourceThere`: a camera or the test pattern), and is then created with "vidiovalue" = "1"; without
// a source it stays missing and video is off, so a camera plugged in later turns video on by itself.
// An existing file's value 0 means off and any other number on. Nothing (a failed start-up) when the
// file exists but its value is missing, empty or not a number.
std::optional<bool> readVideoSetting(const std::string& programDir, const std::function<bool()>& sourceThere);

// The settings' video switch, kept for the next start.
void writeVideoSetting(const std::string& programDir, bool on);

}  // namespace vexal
