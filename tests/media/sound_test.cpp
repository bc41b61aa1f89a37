/*
 * Tests the Sound object against its device, which is reached through `device()` and reports the
 * file, looping, volume and start count of its effect slot and each seat's voice. Most tests build
 * a temporary install from the soundfiles helper and open sound on it. The SoundAssets tests
 * instead use the real build folder, its chat.ini and all its WAV files. The VosSet tests drive
 * the settings window with mouse clicks. Its hooks record background swaps and hold a video flag,
 * and a picture loader stores numbers instead of loading images.
 */
#include "media/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "media/vosset.h"
#include "model/chat.h"
#include "platform/sounddevice.h"
#include "tests/media/soundfiles.h"

namespace vexal {
namespace {

using testsound::Install;

// `install` is declared before `sound` so its `bin` folder exists when `sound` is built from it;
// swapping the two members would pass an unbuilt string.
struct Opened {
    Install install;
    Sound sound{install.bin};
    Opened() { EXPECT_TRUE(sound.OpenSound()); }
};

TEST(Sound, PathsAreSiblingsOfTheProgramFolder) {
    // Paths are plain text built from the program folder with "/.." kept, so no folder has to
    // exist. Music, effects and the device all start switched on.
    Sound sound("/opt/vexal/bin");
    EXPECT_EQ(sound.musicPath(), "/opt/vexal/bin/../common/music/majiang.wav");
    EXPECT_EQ(sound.turnTickPath(), "/opt/vexal/bin/../common/music/tishi.wav");
    EXPECT_EQ(sound.voiceDir(), "/opt/vexal/bin/../common/pk/");
    EXPECT_EQ(sound.commonPath(soundEffectFile(SoundEffect::Roar)),
              "/opt/vexal/bin/../common/nvexal/roar.wav");
    EXPECT_EQ(bombSoundFile(2), "nvexal/bomb2.wav");
    EXPECT_TRUE(sound.musicOn() && sound.effectsOn() && sound.deviceOn());
}

// Music starts looped at volume 128 in the effect slot, counted as one start.
TEST(Sound, StartUpOpensTheDeviceAndStartsTheTune) {
    Install install;
    {
        Sound sound(install.bin);
        sound.startUp();
        EXPECT_EQ(sound.device().effectFile(), sound.musicPath());
        EXPECT_TRUE(sound.device().effectPlaying());
        EXPECT_TRUE(sound.device().effectLooped());
        EXPECT_EQ(sound.device().effectVolume(), 128);
        EXPECT_EQ(sound.device().effectStarts(), 1);
    }
    {
        // With the music switched off the device still opens for effects, and nothing plays.
        Sound quiet(install.bin);
        quiet.setMusicOn(false);
        quiet.startUp();
        EXPECT_TRUE(quiet.device().isOpen());
        EXPECT_FALSE(quiet.device().effectPlaying());
        EXPECT_EQ(quiet.device().effectStarts(), 0);
        quiet.playTableEffect(SoundEffect::Deal);
        EXPECT_FALSE(quiet.device().effectLooped());
        EXPECT_EQ(quiet.device().effectStarts(), 1);
    }

    // With the device switch off, `startUp` does not open the device, and starting music
    // afterwards plays nothing.
    Sound silent(install.bin);
    silent.setDeviceOn(false);
    silent.startUp();
    EXPECT_FALSE(silent.device().isOpen());
    silent.startBackgroundMusic();
    EXPECT_FALSE(silent.device().effectPlaying());
}

// Ctrl+C and a plain kill must still end the program once sound is open.
TEST(Sound, OpeningTheDeviceLeavesSignalsAlone) {
    Install install;
    // `std::signal` returns the handler it replaces. The first call saves the test runner's
    // handler, and the check inside the block returns SIG_DFL only if opening sound installed
    // nothing for SIGTERM.
    const auto previous = std::signal(SIGTERM, SIG_DFL);
    {
        Sound sound(install.bin);
        ASSERT_TRUE(sound.OpenSound());
        EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);
    }
    std::signal(SIGTERM, previous);
}

TEST(Sound, VoicesOverlapAcrossSeatsAndReplaceWithinASeat) {
    Opened o;
    const std::string a = o.install.write("pk/a.wav", 400);
    const std::string b = o.install.write("pk/b.wav", 500);
    const std::string c = o.install.write("pk/c.wav", 600);
    const SoundDevice& device = o.sound.device();

    // Each seat from 0 to 3 has its own voice, so seats 1 and 2 play at the same time; a new voice
    // in seat 1 replaces only that seat's voice.
    o.sound.PlayVoice(a, 1);
    o.sound.PlayVoice(b, 2);
    EXPECT_TRUE(device.voicePlaying(1));
    EXPECT_TRUE(device.voicePlaying(2));
    EXPECT_EQ(device.voiceFile(1), a);
    EXPECT_EQ(device.voiceFile(2), b);

    o.sound.PlayVoice(c, 1);
    EXPECT_EQ(device.voiceFile(1), c);
    EXPECT_TRUE(device.voicePlaying(1));
    EXPECT_EQ(device.voiceFile(2), b);
    EXPECT_TRUE(device.voicePlaying(2));

    // Seats outside 0..3 play nothing and leave the voices alone.
    for (int seat : {-1, 4, 9}) o.sound.PlayVoice(a, seat);
    EXPECT_EQ(device.voiceFile(1), c);
    EXPECT_FALSE(device.voicePlaying(0));
    EXPECT_FALSE(device.voicePlaying(3));
}

// Tune and effects share one slot. An effect replaces the tune, stopping the effect leaves
// silence, and the tune does not come back by itself.
TEST(Sound, EffectReplacesTheBackgroundTuneForGood) {
    Opened o;
    const SoundDevice& device = o.sound.device();
    o.sound.startBackgroundMusic();
    EXPECT_EQ(device.effectFile(), o.sound.musicPath());
    EXPECT_TRUE(device.effectPlaying());

    o.sound.playTableEffect(SoundEffect::Deal);
    EXPECT_EQ(device.effectFile(), o.sound.commonPath("pk/sys010.wav"));
    EXPECT_TRUE(device.effectPlaying());

    o.sound.StopEffect();
    EXPECT_FALSE(device.effectPlaying());

    // With the effect-sounds switch off a table effect leaves the tune playing.
    o.sound.startBackgroundMusic();
    o.sound.setEffectsOn(false);
    o.sound.playTableEffect(SoundEffect::PlayShown);
    o.sound.playBombEffect(1);
    EXPECT_EQ(device.effectFile(), o.sound.musicPath());
    EXPECT_TRUE(device.effectPlaying());
    o.sound.setEffectsOn(true);
    o.sound.playBombEffect(1);
    EXPECT_EQ(device.effectFile(), o.sound.commonPath("nvexal/bomb1.wav"));
}

TEST(Sound, EffectVolumeIgnoresValuesOutsideItsRange) {
    Opened o;
    const SoundDevice& device = o.sound.device();
    o.sound.playTableEffect(SoundEffect::Win);
    EXPECT_EQ(device.effectVolume(), 128);
    struct Case {
        int set;
        int volume;  // on SDL's 0..128 scale afterwards
    };
    // Settings from 0 to 3000 are applied and anything outside keeps the previous volume. Traced
    // in order: 0 gives mixerVolume(-3000) = 4, 3001 and -1 leave 4, 2200 gives mixerVolume(-800)
    // = 51, 100000 leaves 51, and 3000 gives 128.
    const Case cases[] = {{0, mixerVolume(-3000)},   {3001, mixerVolume(-3000)},  {-1, mixerVolume(-3000)},
                          {2200, mixerVolume(-800)}, {100000, mixerVolume(-800)}, {3000, 128}};
    for (const Case& c : cases) {
        o.sound.SetEffectVolume(c.set);
        EXPECT_EQ(device.effectVolume(), c.volume) << c.set;
    }
    EXPECT_EQ(mixerVolume(0), 128);
    EXPECT_EQ(mixerVolume(-800), 51);
    EXPECT_EQ(mixerVolume(-3000), 4);
}

TEST(Sound, MissingFilesAreIgnored) {
    Opened o;
    const SoundDevice& device = o.sound.device();
    o.sound.startBackgroundMusic();
    const std::string missing = o.sound.commonPath("pk/none.wav");
    // A missing effect still stops the tune already playing, and no switch is turned off because
    // of it.
    o.sound.PlayEffect(missing, false);
    EXPECT_FALSE(device.effectPlaying());
    o.sound.PlayEffect(missing, false);  // reported once, ignored again
    // A missing voice leaves its seat silent.
    o.sound.PlayVoice(missing, 2);
    EXPECT_FALSE(device.voicePlaying(2));
    EXPECT_TRUE(o.sound.musicOn() && o.sound.effectsOn() && o.sound.deviceOn());

    o.sound.playTableEffect(SoundEffect::Roar);
    EXPECT_TRUE(device.effectPlaying());
}

TEST(Sound, DeviceSwitchGatesTickAndVoices) {
    Opened o;
    const SoundDevice& device = o.sound.device();
    // Only the voice file is installed; the tick is expected to come from the install's own music
    // folder.
    o.install.write("pk/" + quickPhraseVoiceFile(1, 0, 2, 10), 700);

    // With the device switch off, both the tick and the quick-phrase voice are dropped, even
    // though the files exist.
    o.sound.setDeviceOn(false);
    o.sound.playTurnTick();
    o.sound.playQuickPhraseVoice(quickPhraseVoiceFile(1, 0, 2, 10), 1);
    EXPECT_FALSE(device.effectPlaying());
    EXPECT_FALSE(device.voicePlaying(1));

    o.sound.setDeviceOn(true);
    o.sound.playTurnTick();
    o.sound.playQuickPhraseVoice(quickPhraseVoiceFile(1, 0, 2, 10), 1);
    EXPECT_EQ(device.effectFile(), o.sound.turnTickPath());
    EXPECT_EQ(device.voiceFile(1), o.sound.voiceDir() + "v2000210.wav");
    EXPECT_TRUE(device.voicePlaying(1));
}

TEST(Sound, AFailedDeviceClearsTheSwitchAndSilencesEverything) {
    Install install;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = driver ? driver : "";
    // Naming a driver that does not exist makes the open fail; the variable is restored right
    // after, so later tests see the old setting.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Sound sound(install.bin);
    EXPECT_FALSE(sound.OpenSound());
    if (saved.empty()) {
        unsetenv("SDL_AUDIODRIVER");
    } else {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    }
    EXPECT_FALSE(sound.deviceOn());
    // Only the device switch is cleared; the music switch keeps its value, yet nothing plays.
    EXPECT_TRUE(sound.musicOn());
    sound.startBackgroundMusic();
    sound.playTableEffect(SoundEffect::Deal);
    sound.PlayVoice(sound.musicPath(), 0);
    sound.SetEffectVolume(100);
    EXPECT_FALSE(sound.device().effectPlaying());
    EXPECT_FALSE(sound.device().voicePlaying(0));
    EXPECT_TRUE(sound.device().effectFile().empty());
}

}  // namespace
}  // namespace vexal

namespace vexal {
namespace {

// The build's own sound folders: every file the table names is there and plays.
TEST(SoundAssets, EveryNamedSoundIsBuiltAndPlayable) {
    // The build's own output folder, not a temporary install, so every real asset is checked.
    const std::string bin = std::string(VEXAL_BINARY_DIR) + "/bin";
    Sound sound(bin);
    ASSERT_TRUE(sound.OpenSound());
    std::vector<std::string> paths = {sound.musicPath(), sound.turnTickPath()};
    // Every table effect and every numbered bomb sound is listed under the common folder.
    for (const auto& e : kSoundEffectFiles) paths.push_back(sound.commonPath(e.file));
    for (int n = 0; n < kBombSoundCount; ++n) paths.push_back(sound.commonPath(bombSoundFile(n)));

    // One voice per phrase of the default chat.ini, per voice number and sex code.
    QFile chat(QString::fromStdString(bin + "/chat.ini"));
    ASSERT_TRUE(chat.open(QIODevice::ReadOnly));
    int list = 0;
    int phrases = 0;
    for (const QByteArray& line : chat.readAll().split('\n')) {
        // The digit right after "[Phrase" becomes the list number, so only one-digit numbers are
        // read. A "num=" line before any such header is skipped because `list` is still 0.
        if (line.startsWith("[Phrase"))
            list = line.at(7) - '0';
        if (!line.startsWith("num=") || list == 0)
            continue;
        const int num = line.mid(4).trimmed().toInt();
        phrases += num;
        // Each phrase needs a voice for all four seats and both sex codes, which means eight files
        // per phrase.
        for (int phrase = 1; phrase <= num; ++phrase) {
            for (int seat = 0; seat < 4; ++seat) {
                for (int sex : {0, 1}) {
                    paths.push_back(sound.voiceDir() + quickPhraseVoiceFile(seat, static_cast<uint8_t>(sex), list, phrase));
                }
            }
        }
    }
    EXPECT_GE(phrases, 10);

    for (const std::string& path : paths) {
        // Seat 3 is reused for every file, and a path counts as playable when the device then
        // reports it as that seat's file.
        sound.PlayVoice(path, 3);
        EXPECT_EQ(sound.device().voiceFile(3), path) << "not playable: " << path;
    }
}

// A sound in the output's own format is held as its file's samples; in any other the mixer
// converts it on every load, into a buffer several times the file's size that stays with it.
TEST(SoundAssets, TheDeviceRunsInTheFormatOfEveryBuiltSound) {
    const std::string bin = std::string(VEXAL_BINARY_DIR) + "/bin";
    Sound sound(bin);
    ASSERT_TRUE(sound.OpenSound());
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec reports the format the mixer actually opened with; the 1 is the number of
    // times the audio device is open.
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    int files = 0;
    // Walks every WAV below the common folder, including files no table names.
    QDirIterator it(QString::fromStdString(sound.commonPath("")), {QStringLiteral("*.wav")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        SDL_AudioSpec spec{};
        Uint8* samples = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &samples, &length), nullptr) << path << ": " << SDL_GetError();
        // The samples are freed at once; only the header fields in `spec` are compared.
        SDL_FreeWAV(samples);
        EXPECT_EQ(spec.freq, rate) << path;
        EXPECT_EQ(spec.format, format) << path;
        EXPECT_EQ(spec.channels, channels) << path;
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vexal

namespace vexal {
namespace {

// The settings window on a real sound object, with pictures recorded instead of loaded.
struct Settings {
    Opened o;
    int swaps = 0;
    bool video = false;
    bool fullSize = true;
    std::unique_ptr<VosSet> window;

    // The hook lambdas capture `this`, so a Settings must stay where it was built. Background
    // swaps are counted, and the video getter reads `video`. A setter for `video` is given only
    // when `videoSwitchable` is set, which the video tests use to tell the two window behaviours
    // apart.
    explicit Settings(bool fullSizeTable = true, bool videoSwitchable = false) : fullSize(fullSizeTable) {
        VosSetHooks hooks{fullSize, [this] { ++swaps; }, [this] { return video; }};
        if (videoSwitchable)
            hooks.setVideoOn = [this](bool on) { video = on; };
        // Instead of loading an image, the picture loader stores the requested number in the
        // label's "picture" property and reports success, so tests can read which picture each
        // label shows.
        window = std::make_unique<VosSet>(o.sound, hooks, nullptr, [](int number, QLabel* image) {
            image->setProperty("picture", number);
            return true;
        });
        window->show();
    }
    // Clicks one pixel in from the label's corner.
    void click(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(1, 1)); }
    void clickOption(int option) { click(window->checkPicture(option)); }
};

TEST(VosSet, ClickSwitchesAtOnceAndCancelSwitchesBack) {
    // Each option gets a fresh window; all four start on. A click switches the option and its
    // picture at once and marks it. Cancel hides the window, switches the option back and clears
    // the mark. Only the table background calls the swap hook: once on click, once on cancel.
    for (int option : {VosSet::Music, VosSet::Effects, VosSet::DeviceAndVoices, VosSet::TableBackground}) {
        Settings s;
        ASSERT_TRUE(s.window->optionOn(option));
        EXPECT_EQ(s.window->checkPicture(option)->property("picture").toInt(), VosSet::kCheckOnPicture);

        s.clickOption(option);
        EXPECT_FALSE(s.window->optionOn(option)) << option;
        EXPECT_TRUE(s.window->marked(option));
        EXPECT_EQ(s.window->checkPicture(option)->property("picture").toInt(), VosSet::kCheckOffPicture);
        EXPECT_EQ(s.swaps, option == VosSet::TableBackground ? 1 : 0);

        s.click(s.window->cancelButton());
        EXPECT_FALSE(s.window->isVisible());
        EXPECT_TRUE(s.window->optionOn(option)) << option;
        EXPECT_FALSE(s.window->marked(option));
        EXPECT_EQ(s.window->checkPictureNumber(option), VosSet::kCheckOnPicture);
        EXPECT_EQ(s.swaps, option == VosSet::TableBackground ? 2 : 0);
    }
}

// Two clicks on the same option bring it back to where it started, so cancel changes nothing more.
// The two background clicks account for both swaps, and cancel adds none.
TEST(VosSet, CancelAfterTwoClicksKeepsWhatTheWindowOpenedWith) {
    Settings s;
    s.clickOption(VosSet::Effects);
    s.clickOption(VosSet::Effects);
    s.clickOption(VosSet::TableBackground);
    s.clickOption(VosSet::TableBackground);
    s.click(s.window->cancelButton());
    EXPECT_TRUE(s.o.sound.effectsOn());
    EXPECT_TRUE(s.window->optionOn(VosSet::TableBackground));
    EXPECT_EQ(s.swaps, 2);
}

TEST(VosSet, OkKeepsChangesAndForgetsTheMarks) {
    Settings s;
    s.clickOption(VosSet::Effects);
    s.clickOption(VosSet::DeviceAndVoices);
    s.click(s.window->okButton());
    EXPECT_FALSE(s.window->isVisible());
    EXPECT_FALSE(s.o.sound.effectsOn());
    EXPECT_FALSE(s.o.sound.deviceOn());

    // OK forgot the marks, so cancelling the reopened window has nothing to undo.
    s.window->show();
    s.click(s.window->cancelButton());
    EXPECT_FALSE(s.o.sound.effectsOn());
    EXPECT_FALSE(s.o.sound.deviceOn());
}

TEST(VosSet, MusicOptionStopsAndRestartsTheTune) {
    Settings s;
    const SoundDevice& device = s.o.sound.device();
    s.o.sound.startBackgroundMusic();
    // Switching music off stops the tune at once; cancel switches it back on and restarts the tune
    // from the music file.
    s.clickOption(VosSet::Music);
    EXPECT_FALSE(device.effectPlaying());
    EXPECT_FALSE(s.o.sound.musicOn());

    s.click(s.window->cancelButton());
    EXPECT_TRUE(s.o.sound.musicOn());
    EXPECT_TRUE(device.effectPlaying());
    EXPECT_EQ(device.effectFile(), s.o.sound.musicPath());
}

// Without a video setter, the Video picture only mirrors the getter, re-read when the window is
// shown again. A click neither changes it nor marks it, and cancel leaves video on.
TEST(VosSet, VideoPictureOnlyShowsTheVideoSwitch) {
    Settings s;
    EXPECT_EQ(s.window->checkPictureNumber(VosSet::Video), VosSet::kCheckOffPicture);
    s.video = true;
    s.window->hide();
    s.window->show();
    EXPECT_EQ(s.window->checkPictureNumber(VosSet::Video), VosSet::kCheckOnPicture);

    s.clickOption(VosSet::Video);
    EXPECT_TRUE(s.window->optionOn(VosSet::Video));
    EXPECT_FALSE(s.window->marked(VosSet::Video));
    s.click(s.window->cancelButton());
    EXPECT_TRUE(s.video);
    EXPECT_EQ(s.window->checkPictureNumber(VosSet::Video), VosSet::kCheckOnPicture);
}

// With a setter, the Video option behaves like the others: a click turns video off and marks it,
// cancel turns it back on, and OK keeps it off.
TEST(VosSet, TheVideoSwitchTurnsVideoOffAndCancelTurnsItBack) {
    Settings s(true, true);
    s.video = true;
    s.window->hide();
    s.window->show();
    s.clickOption(VosSet::Video);
    EXPECT_FALSE(s.video);
    EXPECT_TRUE(s.window->marked(VosSet::Video));
    EXPECT_EQ(s.window->checkPictureNumber(VosSet::Video), VosSet::kCheckOffPicture);
    s.click(s.window->cancelButton());
    EXPECT_TRUE(s.video);
    EXPECT_EQ(s.window->checkPictureNumber(VosSet::Video), VosSet::kCheckOnPicture);

    s.window->show();
    s.clickOption(VosSet::Video);
    s.click(s.window->okButton());
    EXPECT_FALSE(s.video);
}

// With a small table, the background picture is hidden, and toggling the option directly neither
// swaps nor marks.
TEST(VosSet, SmallTableHasNoBackgroundOption) {
    Settings s(false);
    EXPECT_FALSE(s.window->checkPicture(VosSet::TableBackground)->isVisible());
    s.window->toggleOption(VosSet::TableBackground);
    EXPECT_EQ(s.swaps, 0);
    EXPECT_FALSE(s.window->marked(VosSet::TableBackground));
}

TEST(VosSet, WindowCaptionPicturesAndTranslucency) {
    Settings s;
    EXPECT_EQ(s.window->windowTitle(), QStringLiteral("音效设置"));
    // Opacity is compared loosely because the window's stored value need not equal 200/255
    // exactly.
    EXPECT_NEAR(s.window->windowOpacity(), 200 / 255.0, 0.01);
    EXPECT_EQ(s.window->okButton()->property("picture").toInt(), VosSet::kOkPicture);
    EXPECT_EQ(s.window->cancelButton()->property("picture").toInt(), VosSet::kCancelPicture);
}

}  // namespace
}  // namespace vexal
