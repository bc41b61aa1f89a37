// `ReplayControls`: the replay window's strip under the table: back, pause or play, forward, slower,
// faster, the speed and where the replay stands. It draws the replay model and turns its buttons
// into intents; it decides nothing.
#pragma once

#include <QWidget>

#include <functional>

#include "model/replay.h"

class QLabel;
class QPushButton;

namespace vexal {

class ReplayControls : public QWidget {
    Q_OBJECT
public:
    explicit ReplayControls(QWidget* parent = nullptr);

    std::function<void(const ReplayIntent&)> onIntent;
    void draw(const ReplayModel& model);

    QPushButton* back;
    QPushButton* pause;
    QPushButton* forward;
    QPushButton* slower;
    QPushButton* faster;
    QLabel* speed;
    QLabel* where;

private:
    void intend(const ReplayIntent& intent);
};

// "第 k / n 手", or "结算" once the settlement has been shown.
QString replayPositionText(const ReplayModel& model);

}  // namespace vexal
