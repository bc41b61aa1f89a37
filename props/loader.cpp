/*
 * Finds the prop plug-in beside the program, maps it with dlopen and asks its
 * vexal_prop_plugin_create entry point for an object built for kPluginInterfaceVersion. Each step
 * that fails is traced and leaves a host with no object. Every call into the object goes through
 * guarded(), which returns a fallback when there is no object. When a call throws, guarded()
 * traces it, sets the failed flag and releases the object, so all later calls get their fallbacks.
 * The host owns the object and can only be moved; once an object came from the library, the
 * library is never closed.
 */
#include "props/loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace vexal::props {

namespace {
// Only a regular file counts, so a directory at the path or a failed stat() is treated as no
// plug-in.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

PluginHost PluginHost::load(const std::string& programDir, Trace trace) {
    PluginHost host;
    host.m_trace = std::move(trace);
    // The lambda uses the host's own copy of the trace function and calls it only when one was
    // given.
    auto say = [&host](const std::string& line) {
        if (host.m_trace)
            host.m_trace(line);
    };
    const std::string path = programDir + "/" + kPluginPath;
    if (!fileExists(path)) {
        say("no plug-in at " + path);
        return host;
    }
    // Registering the component is how the plug-in's home platform finds it; a shared library
    // needs nothing of the kind, so the commands are only noted.
    say("registration skipped: regsvr32.exe  /s " + path);
    // RTLD_NOW resolves every symbol at load time, so a library with an unresolved dependency
    // fails here rather than on its first call; RTLD_LOCAL keeps its symbols out of later lookups.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        say("plug-in not loaded: " + std::string(why ? why : "unknown reason"));
        return host;
    }
    auto create = reinterpret_cast<VexalPropPluginCreate>(::dlsym(library, "vexal_prop_plugin_create"));
    // Without an entry point, and below without an object, the library is closed again because
    // nothing from it is in use yet.
    if (!create) {
        say("plug-in without vexal_prop_plugin_create: " + path);
        ::dlclose(library);
        return host;
    }
    PropPlugin* plugin = nullptr;
    // A throw from the entry point is handled like a null object.
    try {
        plugin = create(kPluginInterfaceVersion);
    } catch (...) {
        plugin = nullptr;
    }
    if (!plugin) {
        say("plug-in made no object");
        ::dlclose(library);
        return host;
    }
    for (const char* companion : kCompanionPaths)
        say("registration skipped: regsvr32.exe  /s " + programDir + "/" + companion);
    // The handle and the object are stored only after every step has succeeded.
    host.m_library = library;
    host.m_plugin = plugin;
    return host;
}

// The members start at their in-class defaults, so the unload() inside the assignment finds
// nothing to release.
PluginHost::PluginHost(PluginHost&& other) noexcept {
    *this = std::move(other);
}

// The host's current object is released before the other's is taken. The moved-from host is left
// with no object, no library and no failed flag, so its destructor releases nothing.
PluginHost& PluginHost::operator=(PluginHost&& other) noexcept {
    if (this != &other) {
        unload();
        m_plugin = std::exchange(other.m_plugin, nullptr);
        m_library = std::exchange(other.m_library, nullptr);
        m_failed = std::exchange(other.m_failed, false);
        m_trace = std::move(other.m_trace);
    }
    return *this;
}

PluginHost::~PluginHost() {
    unload();
}

void PluginHost::unload() {
    // m_plugin is cleared before release() runs, so a second unload, such as the destructor's
    // after InitExit, finds nothing to release; anything release() throws is swallowed.
    PropPlugin* plugin = std::exchange(m_plugin, nullptr);
    if (plugin) {
        try {
            plugin->release();
        } catch (...) {
        }
    }
    // The library stays mapped: windows and timers the plug-in made may still be torn down by the
    // toolkit after its object is gone, and their code lives in the library.
    m_library = nullptr;
}

void PluginHost::fail(const char* what, const char* why) {
    // The trace reads "plug-in unloaded: GetSendBuff threw: " followed by the exception's message,
    // or stops at "threw" when the exception was no std::exception.
    if (m_trace)
        m_trace(std::string("plug-in unloaded: ") + what + " threw" + (why ? std::string(": ") + why : ""));
    m_failed = true;
    unload();
}

template <typename Result, typename Call>
Result PluginHost::guarded(const char* what, Result fallback, Call call) {
    // After fail() has released the object, m_plugin is null, so every later call returns its
    // fallback without reaching the plug-in.
    if (!m_plugin)
        return fallback;
    try {
        return call(*m_plugin);
    } catch (const std::exception& e) {
        fail(what, e.what());
    } catch (...) {
        fail(what, nullptr);
    }
    return fallback;
}

template <typename Call>
void PluginHost::guarded(const char* what, Call call) {
    // Calls without a result reuse the bool overload, and the bool it returns is ignored.
    guarded<bool>(what, false, [&call](PropPlugin& p) {
        call(p);
        return true;
    });
}

bool PluginHost::Initdll(const StartInfo& start) {
    return guarded<bool>("Initdll", false, [&](PropPlugin& p) { return p.Initdll(start); });
}

std::optional<ChestLayout> PluginHost::GetBaoInfo() {
    ChestLayout layout;
    // The layout is filled inside the call and offered only when the plug-in answers true; a false
    // answer or a throw gives nothing.
    const bool chests =
        guarded<bool>("GetBaoInfo", false, [&](PropPlugin& p) { return p.GetBaoInfo(layout); });
    if (!chests)
        return std::nullopt;
    return layout;
}

void PluginHost::Rec_MSG(const Frame& frame) {
    guarded("Rec_MSG", [&](PropPlugin& p) { p.Rec_MSG(frame); });
}

int PluginHost::CheckSendBuff() {
    const int waiting = guarded<int>("CheckSendBuff", 0, [](PropPlugin& p) { return p.CheckSendBuff(); });
    // The count is clamped: -3 becomes 0, 100 becomes 64, and a throw counts as 0.
    return waiting < 0 ? 0 : std::min(waiting, kMostOutboxItemsPerPass);
}

bool saneOutboxItem(const OutboxItem& item) {
    // Only kinds 0 to 5 pass, and every size must stay within its limit: 4096 text bytes, 16
    // entries in each list and 272 frame bytes.
    if (item.kind < 0 || item.kind > 5)
        return false;
    if (item.text.size() > kMostOutboxText || item.listA.size() > kMostOutboxList ||
        item.listB.size() > kMostOutboxList || item.frame.size() > kMostOutboxFrame)
        return false;
    return true;
}

std::optional<OutboxItem> PluginHost::GetSendBuff() {
    OutboxItem item;
    // The plug-in fills a local item; true here only means the call returned without throwing.
    const bool filled = guarded<bool>("GetSendBuff", false, [&](PropPlugin& p) {
        p.GetSendBuff(item);
        return true;
    });
    if (!filled)
        return std::nullopt;
    if (!saneOutboxItem(item)) {
        if (m_trace)
            m_trace("outbox item dropped: kind " + std::to_string(item.kind));
        return std::nullopt;
    }
    // The picture is not the table's to show for any kind: it is not kept.
    item.picture = {};
    return item;
}

void PluginHost::InitShowEnd() {
    guarded("InitShowEnd", [](PropPlugin& p) { p.InitShowEnd(); });
}

int PluginHost::GetScoreInfo(ScoreInfo& info) {
    ScoreInfo filled;
    // The answer lands in a local, and the caller's info changes only on 1. A 0, a throw or any
    // other value leaves it as it was, and that value is returned unchanged.
    const int answer = guarded<int>("GetScoreInfo", 0, [&](PropPlugin& p) { return p.GetScoreInfo(filled); });
    if (answer == 1)
        info = std::move(filled);
    return answer;
}

void PluginHost::ShowGif(int animation, bool on) {
    guarded("ShowGif", [&](PropPlugin& p) { p.ShowGif(animation, on); });
}

void PluginHost::InitShowNext(bool newRound) {
    guarded("InitShowNext", [&](PropPlugin& p) { p.InitShowNext(newRound); });
}

void PluginHost::InitExit(int why) {
    guarded("InitExit", [&](PropPlugin& p) { p.InitExit(why); });
    // The object is released after this last call even when it did not throw, so present() is
    // false afterwards while failed() stays false.
    unload();
}

void PluginHost::setbankstate(int state) {
    guarded("setbankstate", [&](PropPlugin& p) { p.setbankstate(state); });
}

void PluginHost::SetKeyDown(int keyCode) {
    guarded("SetKeyDown", [&](PropPlugin& p) { p.SetKeyDown(keyCode); });
}

bool PluginHost::ShowVxVideo(int relativeSeat, bool show) {
    // The plug-in's third argument is always passed as 0.
    return guarded<bool>("ShowVxVideo", false,
                         [&](PropPlugin& p) { return p.ShowVxVideo(relativeSeat, show, 0); });
}

bool PluginHost::SetUserinfo(const SeatInfo& seat) {
    return guarded<bool>("SetUserinfo", false, [&](PropPlugin& p) { return p.SetUserinfo(seat); });
}

void PluginHost::ClearUser(int relativeSeat) {
    guarded("ClearUser", [&](PropPlugin& p) { p.ClearUser(relativeSeat); });
}

void PluginHost::rec_state(int what, bool on, int relativeSeat) {
    guarded("rec_state", [&](PropPlugin& p) { p.rec_state(what, on, relativeSeat); });
}

void PluginHost::UpdataMyProp(bool on) {
    guarded("UpdataMyProp", [&](PropPlugin& p) { p.UpdataMyProp(on); });
}

void PluginHost::FixBuffPos() {
    guarded("FixBuffPos", [](PropPlugin& p) { p.FixBuffPos(); });
}

}  // namespace vexal::props
