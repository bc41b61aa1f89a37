// `ChestView`: the treasure chests on the table, the notice label `LbProp` and its timer
// `TimerProp`. It draws the chest model's changes and reports clicks on a chest and the timer's
// ticks; it decides nothing.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "model/chestround.h"

namespace vexal {

class MainForm;

class ChestView : public QObject {
    Q_OBJECT
public:
    explicit ChestView(MainForm& form);
    ~ChestView() override;

    // Builds `count` chest images, hidden and disabled, with the pictures the plug-in handed over
    // (the bytes of a GIF or PNG file; sizes in table units). A picture that does not decode is
    // drawn as a plain chest, so the round stays playable.
    void build(int count, const QByteArray& closed, ChestSize closedSize, const QByteArray& opened,
               ChestSize openedSize);

    // Draws one change; false when the change is not a drawing one (the caller's business).
    bool draw(const ChestChange& change);

    // A click on a chest image that is offered for a click, by chest index.
    std::function<void(int)> onChestClicked;
    // One tick of `TimerProp`.
    std::function<void()> onTimerTick;
    // A wait that keeps the window live; tests make it return at once.
    std::function<void(int)> wait;

    // The chest image of an index, or nothing once unloaded.
    QLabel* chest(int index) const;
    int chestCount() const { return static_cast<int>(m_chests.size()); }
    bool chestClickable(int index) const;
    QLabel* LbProp = nullptr;
    QTimer* TimerProp = nullptr;

    // The stand-in pictures for the plug-in's, when its bytes do not decode.
    static QPixmap plainChest(ChestSize size, bool opened);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLabel(const ChestLabel& label);
    QPoint at(ChestPoint p) const;

    MainForm& m_form;
    std::vector<QPointer<QLabel>> m_chests;
    QPixmap m_closed;
    QPixmap m_opened;
    ChestSize m_closedSize;
    ChestSize m_openedSize;
};

}  // namespace vexal
