/*
 * A fake prop plug-in whose methods each log their name and arguments in the shared `control`
 * block, then answer from it or copy its data into the caller's structures. Through `note`, any
 * method can be made to throw either a std::runtime_error or a bare int, after the call is logged.
 * Two C-linkage functions are exported by name: one creates the object only for the matching
 * interface version, the other hands the test the same control block. release counts itself in
 * that block before the object deletes itself.
 */
#include "tests/props/fake_plugin.h"

#include <stdexcept>

namespace vexal::fakeplugin {
namespace {

// A single namespace-scope block shared by every object the library creates, so answers set and
// logs taken outlast any one plug-in object.
Control control;

class FakePlugin final : public props::PropPlugin {
public:
    bool Initdll(const props::StartInfo& start) override {
        note("Initdll");
        control.start = start;
        return control.startAnswer;
    }
    // Fills 30 values: the first fifteen vary with i mod 5 and the next fifteen with i div 5.
    // Chest 7 thus gets 300 + 90·2 = 480 and 200 + 90·1 = 290. The layout is filled whatever the
    // answer, which is chestsAnswer, false by default.
    bool GetBaoInfo(props::ChestLayout& layout) override {
        note("GetBaoInfo");
        // Three rows of five chests over the table's middle; a reveal as short as it can be.
        for (int i = 0; i < 15; ++i)
            layout.chestPositions.push_back(300 + 90 * (i % 5));
        for (int i = 0; i < 15; ++i)
            layout.chestPositions.push_back(200 + 90 * (i / 5));
        layout.revealCentre = {512, 330};
        layout.seatDestinations = {480, 120, 480, 840, 560, 300, 90, 300};
        layout.labelAnchor = {512, 110};
        layout.tickMillis = 1;
        layout.steps = 2;
        layout.closedChest = {std::string(), 64, 56};
        layout.openedChest = {std::string(), 80, 70};
        return control.chestsAnswer;
    }
    // The logged line carries only the frame's element at index 3, while the whole frame is kept
    // in `received`.
    void Rec_MSG(const props::Frame& frame) override {
        note("Rec_MSG " + std::to_string(frame[3]));
        control.received.push_back(frame);
    }
    // When claimedWaiting is zero or more it is reported whatever the outbox holds, so a test can
    // make the plug-in claim a count it cannot back. Otherwise the outbox size is reported.
    int CheckSendBuff() override {
        note("CheckSendBuff");
        return control.claimedWaiting >= 0 ? control.claimedWaiting : static_cast<int>(control.outbox.size());
    }
    // Hands out items first in, first out. With an empty outbox the caller's item is left as it
    // was.
    void GetSendBuff(props::OutboxItem& item) override {
        note("GetSendBuff");
        if (control.outbox.empty())
            return;
        item = control.outbox.front();
        control.outbox.pop_front();
    }
    void InitShowEnd() override { note("InitShowEnd"); }
    // Copies the set score only when the answer is 1, so any other answer leaves the caller's info
    // untouched.
    int GetScoreInfo(props::ScoreInfo& info) override {
        note("GetScoreInfo");
        if (control.scoreAnswer == 1)
            info = control.score;
        return control.scoreAnswer;
    }
    void ShowGif(int animation, bool on) override {
        note("ShowGif " + std::to_string(animation) + " " + std::to_string(on));
    }
    void InitShowNext(bool newRound) override { note("InitShowNext " + std::to_string(newRound)); }
    void InitExit(int why) override { note("InitExit " + std::to_string(why)); }
    void setbankstate(int state) override { note("setbankstate " + std::to_string(state)); }
    void SetKeyDown(int keyCode) override { note("SetKeyDown " + std::to_string(keyCode)); }
    bool ShowVxVideo(int seat, bool show, int reserved) override {
        note("ShowVxVideo " + std::to_string(seat) + " " + std::to_string(show) + " " +
             std::to_string(reserved));
        return control.videoAnswer;
    }
    bool SetUserinfo(const props::SeatInfo& seat) override {
        note("SetUserinfo " + std::to_string(seat.relativeSeat));
        control.users.push_back(seat);
        return control.userAnswer;
    }
    void ClearUser(int seat) override { note("ClearUser " + std::to_string(seat)); }
    void rec_state(int what, bool on, int seat) override {
        note("rec_state " + std::to_string(what) + " " + std::to_string(on) + " " + std::to_string(seat));
    }
    void UpdataMyProp(bool on) override { note("UpdataMyProp " + std::to_string(on)); }
    void FixBuffPos() override { note("FixBuffPos"); }
    // The release is counted in `control` before the delete, because the block outlives the object
    // and the object must not be touched after it.
    void release() override {
        ++control.releases;
        delete this;
    }

private:
    // Logs the full line, then compares only the text before the first space with throwIn. A line
    // with no space is compared whole. Because of this order, a throwing call is still logged.
    void note(const std::string& call) {
        control.calls.push_back(call);
        const std::string name = call.substr(0, call.find(' '));
        if (!control.throwIn.empty() && name == control.throwIn) {
            if (control.throwOddly)
                throw 42;
            throw std::runtime_error("the fake throws from " + name);
        }
    }
};

}  // namespace
}  // namespace vexal::fakeplugin

extern "C" {

// Exported with default visibility so it can be found by name. It returns null on an interface
// version mismatch or when makeNothing is set; otherwise it returns a heap object that frees
// itself in release.
__attribute__((visibility("default"))) vexal::props::PropPlugin* vexal_prop_plugin_create(
    int interfaceVersion) {
    if (interfaceVersion != vexal::props::kPluginInterfaceVersion || vexal::fakeplugin::control.makeNothing)
        return nullptr;
    return new vexal::fakeplugin::FakePlugin;
}

// Returns the block itself, so a test that opens the same library file reads and sets the very
// state the plug-in uses.
__attribute__((visibility("default"))) vexal::fakeplugin::Control* fake_plugin_control() {
    return &vexal::fakeplugin::control;
}
}
