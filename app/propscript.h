// VEXAL_PROP_SCRIPT: a player's use of the prop plug-in, acted out with the events a person makes —
// F1..F6 on the table window, typing and clicks in the plug-in's own windows (found by their object
// names), a click on a treasure chest or the chest countdown left to run out. It also traces what
// the player sees of the props: the wallet and the last answer in the plug-in's window, the card
// counter's strip after every frame the plug-in is handed, and the chest round's offer and result.
//
// Steps, separated by "|", each run once the one before is done:
//   wait:MS          a pause
//   until:login      the own seat is taken
//   until:seated     all four seats are taken
//   until:dealt      the round is dealt and runs
//   key:FN           F1..F6 pressed on the table window
//   type:NAME:TEXT   selects what the plug-in's field NAME holds and types TEXT over it
//   click:NAME       clicks the plug-in's button NAME
//   chest:N          from now on, in a chest round that offers chests, clicks chest N (0..4)
//   chest:wait       ... lets the countdown run out (the table picks one)
//   chest:share:N    ... clicks chest N when the own seat is the first winning seat (in seat order)
//                    and lets the countdown run out otherwise: of two winners one clicks, one waits
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "net/messages/round.h"

class QWidget;

namespace vexal {

class MainForm;
class MainLoop;
class TableProps;

class PropScript : public QObject {
public:
    PropScript(MainLoop& loop, MainForm& form, TableProps& props, const QString& script);

private:
    enum class ChestChoice { None, Click, Wait, Share };

    void next();
    // False while the step's condition does not hold yet.
    bool ready(const QString& step) const;
    void runStep(const QString& step);
    // The plug-in's widget of that object name in any of its windows over the table.
    QWidget* pluginWidget(const QString& name) const;
    // Traces what the plug-in's windows show now, where it changed since the last look.
    void look();
    void lookAtChests();
    void roundMessage(const RoundMessage& message);

    MainLoop& m_loop;
    MainForm& m_form;
    TableProps& m_props;
    QStringList m_steps;

    ChestChoice m_chestChoice = ChestChoice::None;
    int m_chestIndex = 0;
    bool m_chestOffered = false;
    int m_recordsSinceDeal = 0;

    QString m_wallet;
    QString m_status;
    QString m_counts;
};

// Reads VEXAL_PROP_SCRIPT and starts the script when it is set.
void installPropScript(MainLoop& loop, MainForm& form, TableProps& props);

}  // namespace vexal
