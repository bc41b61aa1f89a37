/*
 * Builds the replay strip's buttons and labels, passes each button's click on as a replay intent
 * through `onIntent`, and redraws the strip from a `ReplayModel`. The constructor wires every
 * button once. Nothing here watches the model, so `draw` has to be called again after each change.
 * The strip holds no replay state of its own.
 */
#include "table/replaycontrols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vexal {

ReplayControls::ReplayControls(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(92, 52, 24));
    p.setColor(QPalette::WindowText, QColor(255, 246, 200));
    setPalette(p);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    back = new QPushButton(QStringLiteral("◀ 上一手"), this);
    pause = new QPushButton(QStringLiteral("暂停"), this);
    forward = new QPushButton(QStringLiteral("下一手 ▶"), this);
    slower = new QPushButton(QStringLiteral("慢"), this);
    faster = new QPushButton(QStringLiteral("快"), this);
    speed = new QLabel(this);
    where = new QLabel(this);
    // Buttons take no focus, so clicking one never pulls keyboard focus away from the window.
    for (QPushButton* b : {back, pause, forward, slower, faster}) {
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    // The buttons so far sit at indices 0 to 4, so inserting at 4 puts the speed label between the
    // slower and faster buttons.
    row->insertWidget(4, speed);
    row->addStretch(1);
    row->addWidget(where);
    connect(back, &QPushButton::clicked, this, [this] { intend(intent::ReplayBack{}); });
    connect(pause, &QPushButton::clicked, this, [this] { intend(intent::ReplayTogglePause{}); });
    connect(forward, &QPushButton::clicked, this, [this] { intend(intent::ReplayForward{}); });
    connect(slower, &QPushButton::clicked, this, [this] { intend(intent::ReplaySlower{}); });
    connect(faster, &QPushButton::clicked, this, [this] { intend(intent::ReplayFaster{}); });
}

void ReplayControls::intend(const ReplayIntent& intent) {
    // With no handler set, a click is dropped.
    if (onIntent)
        onIntent(intent);
}

void ReplayControls::draw(const ReplayModel& model) {
    // At the end the button reads play but is disabled just below, so a finished replay cannot be
    // resumed from here.
    pause->setText(model.paused() || model.atEnd() ? QStringLiteral("播放") : QStringLiteral("暂停"));
    pause->setEnabled(!model.atEnd());
    back->setEnabled(model.position() > 0);
    forward->setEnabled(!model.atEnd());
    // The speed is bounded by the first and last entries of `kReplaySpeeds`; at either bound the
    // matching button greys out.
    slower->setEnabled(model.speed() > kReplaySpeeds.front());
    faster->setEnabled(model.speed() < kReplaySpeeds.back());
    speed->setText(QStringLiteral("×%1").arg(model.speed()));
    where->setText(replayPositionText(model));
}

QString replayPositionText(const ReplayModel& model) {
    // At the end, any frames past the one after the last play mean the settlement is showing.
    // Example: 20 plays, the frame after play 20 is 40, and 41 frames are held, so it reads "结算".
    if (model.atEnd() && model.frames().size() > *model.positionAfterPlay(model.playCount()))
        return QStringLiteral("结算");
    return QStringLiteral("第 %1 / %2 手").arg(model.playsDone()).arg(model.playCount());
}

}  // namespace vexal
