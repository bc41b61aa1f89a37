// The prop plug-in as the table sees it: props, the bank and the treasure chests are run by a
// shared library loaded at run time ("plugin/tools/Gorvel.dll" beside the client, whatever its
// suffix says: it is a shared library of this platform). The library exports one C function,
// `vexal_prop_plugin_create`, that makes the plug-in object; the table releases it with
// `release()`, so it is freed by the code that made it.
//
// Every call comes from the table window's thread, one at a time. No call comes before
// `Initdll` answered true, and none after `InitExit`. A plug-in that throws from a call is treated
// as one that answered false (or as an empty outbox) and is unloaded; the table plays on without it.
//
// The operations keep the names the table's call sites use. Frames are 272 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexal::props {

inline constexpr int kPluginInterfaceVersion = 1;

using Frame = std::array<uint8_t, 272>;

// A picture the plug-in hands over: the bytes of a GIF or PNG file, and its size in table units.
struct PluginPicture {
    std::string encoded;
    int width = 0;
    int height = 0;
};

// Where the treasure chests stand and how they are revealed, in the table window's units.
struct ChestLayout {
    std::vector<int> chestPositions;    // 30: left of chest 0..14, then top of chest 0..14
    std::vector<int> revealCentre;      // 2: x, y of the point a chosen chest flies to
    std::vector<int> seatDestinations;  // 8: x of relative seat 0..3, then y of relative seat 0..3:
                                        // where the opened chest's top-left corner comes to rest
    std::vector<int> labelAnchor;       // 2: x of the centre and y of the top of the chest notice
    int tickMillis = 100;               // the reveal's tick interval
    int steps = 10;                     // the count-up's steps
    PluginPicture closedChest;
    PluginPicture openedChest;
};

// One waiting item of the plug-in's outbox. `kind` says what the table does with it:
// 0 a line for the chat history, 1 a notice label (text, listA = width, height, left, top;
// listB = timer interval, ticks, font size, colour 0xRRGGBB, alignment 0 left / 1 centre / 2 right),
// 2 a frame to send, 3 a click on the portrait of relative seat text (1..3), 4 key text pressed on
// the hand, 5 the pointer over the portrait of relative seat text (0..3).
struct OutboxItem {
    PluginPicture picture;
    std::string text;  // UTF-8
    std::vector<uint8_t> frame;
    int kind = -1;
    std::vector<int> listA;
    std::vector<int> listB;
};

// A relative seat's chest result at round end.
struct ChestResult {
    std::string name;        // empty with extraLines empty: the seat wins nothing
    std::string extraLines;  // further result lines, cut at "|"
};

struct ScoreInfo {
    // Score-sheet lines cut at "|", each ending in its colour: 8 decimal digits of 0xRRGGBB.
    std::array<std::string, 4> propTexts;
    std::array<double, 4> propBonus{};     // the chest prize in coins, 0 when none
    std::array<ChestResult, 4> results;
};

// What the table tells the plug-in about a player who sits down (command 20).
struct SeatInfo {
    std::string nickname;
    std::string shownName;
    int seatBit = 0;
    int relativeSeat = 0;
    bool hasCredit = false;
    int sex = 0;  // 1 male, 0 female
    std::string account;
    std::string faceCode;
};

struct StartInfo {
    std::string account;
    std::string password;
    void* tableWindow = nullptr;  // the table window, a QWidget* on this platform
    std::string game = "vexal";
    int scaleCode = 1;  // 1: the table is drawn at its own size, 2: scaled
    int pluginNumber = 0;
};

class PropPlugin {
public:
    virtual bool Initdll(const StartInfo& start) = 0;
    virtual bool GetBaoInfo(ChestLayout& layout) = 0;
    virtual void Rec_MSG(const Frame& frame) = 0;
    virtual int CheckSendBuff() = 0;
    virtual void GetSendBuff(OutboxItem& item) = 0;
    virtual void InitShowEnd() = 0;
    // 1: filled; anything else: not yet, ask again on the next pass.
    virtual int GetScoreInfo(ScoreInfo& info) = 0;
    virtual void ShowGif(int animation, bool on) = 0;
    virtual void InitShowNext(bool newRound) = 0;
    virtual void InitExit(int why) = 0;  // 0 leaving the table, 1 the table window closes
    virtual void setbankstate(int state) = 0;  // 0 open the bank, 2 close it
    virtual void SetKeyDown(int keyCode) = 0;  // 112..117: F1..F6
    virtual bool ShowVxVideo(int relativeSeat, bool show, int reserved) = 0;
    virtual bool SetUserinfo(const SeatInfo& seat) = 0;
    virtual void ClearUser(int relativeSeat) = 0;
    // what 3: on = the connection to the server is up; what 2: on = the seat's portrait is shown
    // (off: its video), for relativeSeat.
    virtual void rec_state(int what, bool on, int relativeSeat) = 0;
    virtual void UpdataMyProp(bool on) = 0;
    virtual void FixBuffPos() = 0;

    virtual void release() = 0;

protected:
    ~PropPlugin() = default;
};

}  // namespace vexal::props

extern "C" {
// Makes the plug-in; nothing when `interfaceVersion` is not one the library speaks.
using VexalPropPluginCreate = vexal::props::PropPlugin* (*)(int interfaceVersion);
vexal::props::PropPlugin* vexal_prop_plugin_create(int interfaceVersion);
}
