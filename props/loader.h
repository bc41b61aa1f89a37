// Loading the prop plug-in and every call into it. `PluginHost` stands between the table and the
// library: whatever the plug-in does — throw, hand back nothing, fill its outbox with garbage — the
// table gets an answer it can use, and a plug-in that throws is unloaded for good.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "props/plugin.h"

namespace vexal::props {

// Where the plug-in lies, relative to the client's own folder.
inline constexpr const char* kPluginPath = "plugin/tools/Gorvel.dll";
// Two companions registered beside it where such things are registered; nothing to do here.
inline constexpr const char* kCompanionPaths[] = {"plugin/tools/VXSHOW.dll", "plugin/tools/Pindar.dll"};

// The most a sane plug-in hands over in one item; anything larger is garbage and dropped.
inline constexpr size_t kMostOutboxText = 4096;
inline constexpr size_t kMostOutboxList = 16;
inline constexpr size_t kMostOutboxFrame = 272;
// Items fetched in one pass of the main timer; the rest wait for the next pass.
inline constexpr int kMostOutboxItemsPerPass = 64;

using Trace = std::function<void(const std::string&)>;

class PluginHost {
public:
    // Looks for the plug-in in `programDir`, loads it as a shared library (its suffix says nothing
    // on this platform) and creates the plug-in object. Without a file, a library that does not
    // load, no entry point or no object, `present()` is false and the reason is traced.
    static PluginHost load(const std::string& programDir, Trace trace = {});

    PluginHost() = default;
    PluginHost(PluginHost&& other) noexcept;
    PluginHost& operator=(PluginHost&& other) noexcept;
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;
    ~PluginHost();

    // A plug-in object is there to call.
    bool present() const { return m_plugin != nullptr; }
    // A call threw: the object has been let go and every further call answers as a missing plug-in.
    bool failed() const { return m_failed; }

    bool Initdll(const StartInfo& start);
    // The chest layout when the plug-in offers chests.
    std::optional<ChestLayout> GetBaoInfo();
    void Rec_MSG(const Frame& frame);
    // How many items wait, 0 to `kMostOutboxItemsPerPass`.
    int CheckSendBuff();
    // The next waiting item; nothing when the item is one no table could act on (an unknown kind,
    // sizes past any sense).
    std::optional<OutboxItem> GetSendBuff();
    void InitShowEnd();
    // 1 with `info` filled; anything else (a throw among them) is "not yet".
    int GetScoreInfo(ScoreInfo& info);
    void ShowGif(int animation, bool on);
    void InitShowNext(bool newRound);
    // The last call: the object is released afterwards.
    void InitExit(int why);
    void setbankstate(int state);
    void SetKeyDown(int keyCode);
    bool ShowVxVideo(int relativeSeat, bool show);
    bool SetUserinfo(const SeatInfo& seat);
    void ClearUser(int relativeSeat);
    void rec_state(int what, bool on, int relativeSeat = 0);
    void UpdataMyProp(bool on);
    void FixBuffPos();

    // Releases the object without another call (a failed start).
    void unload();

private:
    template <typename Result, typename Call>
    Result guarded(const char* what, Result fallback, Call call);
    template <typename Call>
    void guarded(const char* what, Call call);
    void fail(const char* what, const char* why);

    PropPlugin* m_plugin = nullptr;
    void* m_library = nullptr;
    bool m_failed = false;
    Trace m_trace;
};

// Whether an outbox item is one a table could act on at all.
bool saneOutboxItem(const OutboxItem& item);

}  // namespace vexal::props
