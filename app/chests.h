// `ChestTable`: the treasure-chest round on the table and the plug-in's notice label. It turns the
// plug-in's structs into the chest model's own, lets the model decide and has the chest view draw
// what the model asks for. What the round's end leads to (the kept settlement frame, the next-round
// call, the plug-in's animation) is the caller's, reached through the callbacks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "props/plugin.h"

namespace vexal {

class ChestView;
class MainForm;

class ChestTable {
public:
    // `random` gives numbers in [0, 1) for the chests picked by chance; unset, the table uses its
    // own generator, seeded anew by each `setLayout`.
    explicit ChestTable(MainForm& form, std::function<double()> random = {});
    ~ChestTable();
    ChestTable(const ChestTable&) = delete;
    ChestTable& operator=(const ChestTable&) = delete;

    // The plug-in started: where the chests stand, the reveal's timing and the two pictures.
    // Builds the chest images, hidden and disabled.
    void setLayout(const props::ChestLayout& layout);
    // The round's results are in: starts the chest round (or settles at once when nobody won a
    // chest). `pluginState` is the plug-in state, 2 when chests are available.
    void start(const props::ScoreInfo& info, int pluginState);
    // The scheduler's chest countdown, once every 20 main-timer ticks while `onCountdown` asked
    // for it.
    void countdownTick();
    bool countdownRunning() const;
    // The plug-in's notice (outbox kind 1): listA = width, height, left, top; listB = interval,
    // ticks, font size, colour 0xRRGGBB, alignment 0 left / 1 centre / 2 right.
    void showNotice(const std::string& text, const std::vector<int>& listA, const std::vector<int>& listB);
    // A new round: the chests and the notice label go.
    void newRound();
    // The plug-in goes: the round stops, the chest images are unloaded, the label is emptied.
    void unload();

    // The chest round is over: hand the kept settlement frame on and call the next-round view with
    // false.
    std::function<void()> onSettle;
    // The plug-in's animation 1 on or off.
    std::function<void(bool)> onShowGif;
    // A line for the chat history (wrapped and scrolled by the chat's own rules).
    std::function<void(std::string)> onChatLine;
    // The label's final text as one line (its lines side by side), for the two-line strip.
    std::function<void(std::string)> onStrip;
    // The chest countdown starts (true: arm the scheduler's task from 0) or stops (false).
    std::function<void(bool)> onCountdown;

    // The chest images, `LbProp` and `TimerProp`, for the demo and tests.
    ChestView& view();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vexal
