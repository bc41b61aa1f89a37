// A client folder of its own with the fake plug-in at "plugin/tools/Gorvel.dll", and the fake's
// control block. The copy is opened here first, so the loader's open of the same file meets the same
// library and the same control block; each folder is a fresh copy with fresh answers.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/props/fake_plugin.h"

namespace vexal::fakeplugin {

class PluginFolder {
public:
    // `install` false leaves the folder without a plug-in.
    explicit PluginFolder(bool install = true) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexal-props-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        dir = pattern;
        if (!install)
            return;
        std::filesystem::create_directories(dir + "/plugin/tools");
        std::filesystem::copy_file(FAKE_PLUGIN_FILE, pluginPath());
        m_handle = ::dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
            if (auto get = reinterpret_cast<FakePluginControl>(::dlsym(m_handle, "fake_plugin_control")))
                control = get();
    }
    ~PluginFolder() {
        if (m_handle)
            ::dlclose(m_handle);
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    std::string pluginPath() const { return dir + "/plugin/tools/Gorvel.dll"; }
    // Puts a file that is no library where the plug-in belongs. Only in a folder made without the
    // plug-in: a library once opened under that path may stay loaded after it is closed (the
    // sanitizers' runtime and unique symbols keep it), and an open of the same path would find it.
    void spoil() {
        std::filesystem::create_directories(dir + "/plugin/tools");
        std::ofstream(pluginPath()) << "not a library";
    }
    bool called(const std::string& call) const {
        for (const std::string& c : control->calls)
            if (c == call)
                return true;
        return false;
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : control->calls) n += c == call;
        return n;
    }

    std::string dir;
    Control* control = nullptr;

private:
    void* m_handle = nullptr;
};

}  // namespace vexal::fakeplugin
