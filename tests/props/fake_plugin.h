// A prop plug-in for tests, built as a shared library of its own and loaded by the real loader. It
// writes down every call it receives and answers as the test sets it up through its control block,
// which the test reaches by opening the same library file itself.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "props/plugin.h"

namespace vexal::fakeplugin {

struct Control {
    // What the plug-in answers.
    bool makeNothing = false;   // the entry point hands back no object
    bool startAnswer = true;    // Initdll
    bool chestsAnswer = false;  // GetBaoInfo
    bool userAnswer = true;     // SetUserinfo
    int scoreAnswer = 1;        // GetScoreInfo
    props::ScoreInfo score;
    bool videoAnswer = true;  // ShowVxVideo
    // The outbox; `claimedWaiting` >= 0 is what CheckSendBuff says whatever the outbox holds.
    std::deque<props::OutboxItem> outbox;
    int claimedWaiting = -1;
    // The operation that throws (its name), and whether it throws something not derived from
    // std::exception.
    std::string throwIn;
    bool throwOddly = false;

    // What it was told.
    std::vector<std::string> calls;  // "Initdll", "SetKeyDown 113", "rec_state 3 1 0", ...
    std::vector<props::Frame> received;
    props::StartInfo start;
    std::vector<props::SeatInfo> users;
    int releases = 0;
};

}  // namespace vexal::fakeplugin

extern "C" {
using FakePluginControl = vexal::fakeplugin::Control* (*)();
vexal::fakeplugin::Control* fake_plugin_control();
}
