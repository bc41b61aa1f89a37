// The loader and the host around every call, against a fake plug-in loaded for real.
#include "props/loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/props/plugin_folder.h"

namespace vexal::props {
namespace {

using fakeplugin::PluginFolder;

// Collects every line the host traces through the callback from trace(). The callback captures
// `this`, so it is valid only while the Traced lives. `has` matches a substring of any line.
struct Traced {
    std::vector<std::string> lines;
    Trace trace() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    bool has(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST(PluginLoader, FindsTheLibraryBesideTheClientWhateverItsSuffixAndSkipsRegistration) {
    PluginFolder folder;
    ASSERT_NE(folder.control, nullptr);
    Traced traced;
    // The host must be present, and Initdll must pass the account and plug-in number through to
    // the plug-in unchanged.
    PluginHost host = PluginHost::load(folder.dir, traced.trace());
    ASSERT_TRUE(host.present());
    StartInfo start;
    start.account = "me";
    start.pluginNumber = 7;
    EXPECT_TRUE(host.Initdll(start));
    EXPECT_EQ(folder.control->start.account, "me");
    EXPECT_EQ(folder.control->start.pluginNumber, 7);
    // The trace must hold each of the three registration commands, marked as skipped, in their
    // exact text with the folder's plugin/tools path.
    for (const char* file : {"Gorvel.dll", "VXSHOW.dll", "Pindar.dll"})
        EXPECT_TRUE(traced.has(std::string("registration skipped: regsvr32.exe  /s ") + folder.dir +
                               "/plugin/tools/" + file))
            << file;
}

// The host ends up absent in three ways: no library installed, a spoiled file, or a creator
// returning null. Each way leaves a trace line of its own.
TEST(PluginLoader, NoPluginWithoutAUsableLibraryOrObject) {
    const struct {
        const char* name;
        bool install;
        std::function<void(PluginFolder&)> spoil;
        const char* traced;
    } cases[] = {
        {"missing", false, nullptr, "no plug-in at"},
        {"not a library", false, [](PluginFolder& f) { f.spoil(); }, "plug-in not loaded"},
        {"makes no object", true, [](PluginFolder& f) { f.control->makeNothing = true; }, "plug-in made no object"},
    };
    for (const auto& c : cases) {
        PluginFolder folder(c.install);
        if (c.spoil)
            c.spoil(folder);
        Traced traced;
        PluginHost host = PluginHost::load(folder.dir, traced.trace());
        EXPECT_FALSE(host.present()) << c.name;
        EXPECT_TRUE(traced.has(c.traced)) << c.name;
        // A host without a plug-in answers every call as a plug-in that refuses.
        EXPECT_FALSE(host.Initdll({})) << c.name;
        EXPECT_EQ(host.CheckSendBuff(), 0) << c.name;
        ScoreInfo info;
        // GetScoreInfo answers something other than 1, the value the fake uses to mean it filled
        // the info.
        EXPECT_NE(host.GetScoreInfo(info), 1) << c.name;
    }
}

TEST(PluginLoader, ARefusedStartReleasesTheObject) {
    PluginFolder folder;
    folder.control->startAnswer = false;
    PluginHost host = PluginHost::load(folder.dir);
    // After a refused Initdll and unload, the host is absent and the object has been released
    // exactly once.
    EXPECT_FALSE(host.Initdll({}));
    host.unload();
    EXPECT_FALSE(host.present());
    EXPECT_EQ(folder.control->releases, 1);
}

// Whichever call throws, and whatever it throws, the host lets the plug-in go and answers every
// later call without reaching it.
TEST(PluginHost, APluginThatThrowsIsUnloadedAndNeverCalledAgain) {
    // Each entry calls one operation while the fake is set to throw there. The checks inside each
    // entry are the host's fallback answers: false, zero or nothing.
    const std::vector<std::pair<std::string, std::function<void(PluginHost&)>>> calls = {
        {"Initdll", [](PluginHost& h) { EXPECT_FALSE(h.Initdll({})); }},
        {"GetBaoInfo", [](PluginHost& h) { EXPECT_FALSE(h.GetBaoInfo()); }},
        {"Rec_MSG", [](PluginHost& h) { h.Rec_MSG({}); }},
        {"CheckSendBuff", [](PluginHost& h) { EXPECT_EQ(h.CheckSendBuff(), 0); }},
        {"GetSendBuff", [](PluginHost& h) { EXPECT_FALSE(h.GetSendBuff()); }},
        {"GetScoreInfo",
         [](PluginHost& h) {
             ScoreInfo info;
             EXPECT_EQ(h.GetScoreInfo(info), 0);
         }},
        {"SetUserinfo", [](PluginHost& h) { EXPECT_FALSE(h.SetUserinfo({})); }},
        {"ShowVxVideo", [](PluginHost& h) { EXPECT_FALSE(h.ShowVxVideo(1, true)); }},
        {"setbankstate", [](PluginHost& h) { h.setbankstate(0); }},
        {"InitExit", [](PluginHost& h) { h.InitExit(0); }},
    };
    // Each operation runs once throwing a std::exception and once throwing an int, so the host
    // must catch anything a plug-in throws.
    for (bool oddly : {false, true}) {
        for (const auto& [name, call] : calls) {
            PluginFolder folder;
            folder.control->throwIn = name;
            folder.control->throwOddly = oddly;
            folder.control->outbox.push_back(OutboxItem{{}, "x", {}, 0, {}, {}});
            Traced traced;
            PluginHost host = PluginHost::load(folder.dir, traced.trace());
            ASSERT_TRUE(host.present());
            call(host);
            EXPECT_TRUE(host.failed()) << name;
            EXPECT_FALSE(host.present()) << name;
            EXPECT_EQ(folder.control->releases, 1) << name;
            EXPECT_TRUE(traced.has("plug-in unloaded: " + name + " threw")) << name;
            // The call log must not grow: SetKeyDown and Rec_MSG after the unload never reach the
            // fake.
            const size_t before = folder.control->calls.size();
            host.SetKeyDown(113);
            host.Rec_MSG({});
            EXPECT_EQ(folder.control->calls.size(), before) << name;
        }
    }
}

TEST(PluginHost, OutboxItemsNoTableCouldActOnAreDropped) {
    auto item = [](int kind) {
        OutboxItem i;
        i.kind = kind;
        i.text = "1";
        return i;
    };
    struct Case {
        const char* name;
        OutboxItem item;
        bool kept;
    };
    // Kinds 0 and 5 are kept, while 6 and -1 are dropped. A text, list or frame one past its
    // kMostOutbox bound is dropped too. A 100-byte frame passes, since its own checks belong to
    // the model.
    std::vector<Case> cases = {{"kind 0", item(0), true},
                               {"kind 5", item(5), true},
                               {"kind 6", item(6), false},
                               {"kind -1", item(-1), false}};
    Case longText{"text past any sense", item(0), false};
    longText.item.text.assign(kMostOutboxText + 1, 'a');
    cases.push_back(longText);
    Case longList{"list past any sense", item(1), false};
    longList.item.listA.assign(kMostOutboxList + 1, 1);
    cases.push_back(longList);
    Case bigFrame{"frame past any sense", item(2), false};
    bigFrame.item.frame.assign(kMostOutboxFrame + 1, 1);
    cases.push_back(bigFrame);
    Case shortFrame{"a short frame is the model's to drop", item(2), true};
    shortFrame.item.frame.assign(100, 1);
    cases.push_back(shortFrame);

    PluginFolder folder;
    PluginHost host = PluginHost::load(folder.dir);
    for (const Case& c : cases) {
        folder.control->outbox.push_back(c.item);
        EXPECT_EQ(host.GetSendBuff().has_value(), c.kept) << c.name;
    }
    // Dropping items does not mark the host failed.
    EXPECT_FALSE(host.failed());
}

TEST(PluginHost, TheWaitingCountIsKeptWithinOnePass) {
    PluginFolder folder;
    PluginHost host = PluginHost::load(folder.dir);
    // The plug-in's claim is clamped into 0 to kMostOutboxItemsPerPass: -5 gives 0, 3 stays 3, and
    // anything above the bound, 1 << 30 included, gives the bound.
    for (const auto& [claimed, taken] :
         std::vector<std::pair<int, int>>{{-5, 0},
                                          {0, 0},
                                          {3, 3},
                                          {kMostOutboxItemsPerPass + 1, kMostOutboxItemsPerPass},
                                          {1 << 30, kMostOutboxItemsPerPass}}) {
        folder.control->claimedWaiting = claimed;
        EXPECT_EQ(host.CheckSendBuff(), taken) << claimed;
    }
}

// An answer of 0 leaves the caller's info untouched. An answer of 1 brings the fake's score, so
// propTexts[0], set by the caller, comes back empty while the bonus set in the fake arrives.
TEST(PluginHost, ScoreInformationIsTakenOnlyWhenFilled) {
    PluginFolder folder;
    folder.control->score.propBonus[2] = 12.5;
    folder.control->score.propTexts[2] = "宝箱奖励00016711680";
    PluginHost host = PluginHost::load(folder.dir);
    ScoreInfo info;
    info.propTexts[0] = "kept";
    folder.control->scoreAnswer = 0;
    EXPECT_EQ(host.GetScoreInfo(info), 0);
    EXPECT_EQ(info.propTexts[0], "kept");
    folder.control->scoreAnswer = 1;
    EXPECT_EQ(host.GetScoreInfo(info), 1);
    EXPECT_EQ(info.propTexts[0], "");
    EXPECT_EQ(info.propBonus[2], 12.5);
}

// InitExit reaches the plug-in and then releases it once, leaving the host absent but not failed.
// Later calls such as FixBuffPos never reach the fake.
TEST(PluginHost, ExitIsTheLastCall) {
    PluginFolder folder;
    PluginHost host = PluginHost::load(folder.dir);
    host.InitExit(1);
    EXPECT_TRUE(folder.called("InitExit 1"));
    EXPECT_EQ(folder.control->releases, 1);
    EXPECT_FALSE(host.present());
    EXPECT_FALSE(host.failed());
    host.FixBuffPos();
    EXPECT_FALSE(folder.called("FixBuffPos"));
}

}  // namespace
}  // namespace vexal::props
