/*
 * Exercises readVideoSetting and writeVideoSetting against an ini file in a fresh temporary folder
 * per test. When the file is missing, the answer comes from the probe passed in, and the file is
 * written only when that probe reports a video source. An existing file decides on its own: case
 * and blanks do not matter, and any nonzero integer means on. An empty value, a non-number, a
 * missing key or an empty file gives no answer. Reading never changes a file that is already
 * there.
 */
#include "core/videosetting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace vexal {
namespace {

namespace fs = std::filesystem;

// The random folder name keeps parallel runs apart. TearDown removes the folder again.
struct VideoSettingTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexal-video-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path file() const { return dir / "vidiosetting.ini"; }
    void write(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(VideoSettingTest, MissingFileIsOnAndCreatedOnlyWithAVideoSource) {
    int asked = 0;
    auto none = [&asked] { ++asked; return false; };
    // Even the file written at start-up wins over a probe that now answers no.
    EXPECT_EQ(readVideoSetting(dir.string(), none), std::optional<bool>(false));
    EXPECT_FALSE(fs::exists(file()));
    // An empty probe counts as no video source.
    EXPECT_EQ(readVideoSetting(dir.string(), {}), std::optional<bool>(false));
    EXPECT_FALSE(fs::exists(file()));

    EXPECT_EQ(readVideoSetting(dir.string(), [] { return true; }), std::optional<bool>(true));
    EXPECT_EQ(read(), "[vidiosetting]\r\nvidiovalue=1\r\n");
    // Once the file is there it decides, whatever the machine has.
    EXPECT_EQ(readVideoSetting(dir.string(), none), std::optional<bool>(true));
    // The probe was asked only while the file was missing.
    EXPECT_EQ(asked, 1);
}

TEST_F(VideoSettingTest, SettingsSwitchIsKeptForTheNextStart) {
    for (bool on : {false, true, false}) {
        writeVideoSetting(dir.string(), on);
        EXPECT_EQ(readVideoSetting(dir.string(), [] { return true; }), std::optional<bool>(on));
    }
}

TEST_F(VideoSettingTest, ExistingFileDecidesOrFailsTheStartUp) {
    struct Case {
        std::string content;
        std::optional<bool> result;
    };
    const Case cases[] = {
        {"[vidiosetting]\r\nvidiovalue=0\r\n", false},
        {"[vidiosetting]\r\nvidiovalue=2\r\n", true},
        {"[VidioSetting]\nVIDIOVALUE = 0 \n", false},
        {"[vidiosetting]\r\nvidiovalue=-1\r\n", true},
        {"[vidiosetting]\r\nvidiovalue=\r\n", std::nullopt},
        {"[vidiosetting]\r\nvidiovalue=on\r\n", std::nullopt},
        {"[vidiosetting]\r\nother=1\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        write(c.content);
        EXPECT_EQ(readVideoSetting(dir.string(), [] { return true; }), c.result);
        EXPECT_EQ(read(), c.content);  // reading never rewrites an existing file
    }
}

}  // namespace
}  // namespace vexal
