// Wiring the prop plug-in into the table: the loader's host, the plug-in model, the bank button and
// the main loop's hooks. The model decides; this carries out its steps — calls into the plug-in, and
// what the table does — and hands the plug-in's answers back to it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "model/effects.h"
#include "model/pluginmodel.h"
#include "net/messages/round.h"
#include "props/loader.h"

namespace vexal {

class BankButton;
class ChestTable;
class MainForm;
class MainLoop;

class TableProps : public QObject {
public:
    // `programDir`: the client's folder, where the plug-in is looked for; `random` picks the chests
    // left to chance (the table's own generator when unset).
    TableProps(MainLoop& loop, MainForm& form, SessionState& state, std::string programDir,
               std::function<double()> random = {});
    ~TableProps() override;

    PluginModel& model() { return m_model; }
    props::PluginHost& host() { return m_host; }
    BankButton& bankButton() { return *m_bank; }
    ChestTable& chests() { return *m_chests; }
    // The plug-in's last answer for the score sheet: the round's chest results by relative seat.
    const props::ScoreInfo& lastScore() const { return m_lastScore; }
    // Called after every frame the plug-in was handed, once it has drawn what the frame changed.
    std::function<void()> afterFrame;

    // The main loop's hooks.
    bool loaded() const { return m_model.loaded(); }
    void receive(const CommandFrame& frame);
    void resultsArrived() { m_model.resultsArrived(); }
    // A round message on its way to the round: true when the plug-in holds it back (the fourth
    // settlement frame).
    bool holds(const RoundMessage& message);
    void newRound();
    // The main timer's prop task: the outbox, then the round-end step.
    void task();
    void chestCountdownTick();
    void connection(bool up);
    // The video at the table: a seat's view replaced its portrait (false) or the portrait is back
    // (true); a seat's video view, where the pointer asks for the plug-in's view as over a portrait.
    void seatVideo(int seat, bool portraitShown) { carryOut(m_model.seatVideo(seat, portraitShown)); }
    void watchSeatView(int seat, QWidget* view);
    void sessionStep(const step::Plugin& s);
    // The table window closes: the plug-in's last call.
    void tableClosing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void carryOut(const PluginSteps& steps);
    void carryOut(const PluginStep& step);
    void load(const plugin::Load& load);
    void askScoreInfo();
    void settle(const SettlementRecord& record);
    // A call threw: the plug-in is gone and the model hears of it.
    void checkFailed();

    MainLoop& m_loop;
    MainForm& m_form;
    SessionState& m_state;
    std::string m_programDir;
    props::PluginHost m_host;
    PluginModel m_model;
    BankButton* m_bank = nullptr;
    std::unique_ptr<ChestTable> m_chests;
    props::ScoreInfo m_lastScore;
    std::array<QPointer<QWidget>, 4> m_seatViews{};
};

// Builds the prop plug-in's side of the table and hooks it into the main loop.
TableProps* installProps(MainLoop& loop, MainForm& form, SessionState& state, const std::string& programDir);

}  // namespace vexal
