// What the plug-in draws straight over the table window: a thrown flower or egg on its way and
// where it lands, the glow while chests open, and the small card shown over a seat's portrait.
// They are children of the table window so they float over the felt without a window of their
// own; the plug-in owns and deletes them.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRect>

class QTimer;

namespace vexal::props {

// Flies `picture` from `from` to `to` (centres, table window pixels) in an arc in about a second,
// then shows `landing` there for a moment and deletes itself.
class ThrowFlight : public QLabel {
public:
    ThrowFlight(QWidget* tableWindow, const QImage& picture, const QImage& landing, QPoint from, QPoint to);

private:
    QPixmap m_landing;
};

class ChestGlow : public QLabel {
public:
    ChestGlow(QWidget* tableWindow, QPoint centre, int size);

private:
    QTimer* m_timer = nullptr;
    int m_size = 0;
    int m_frame = 0;
};

// A tooltip-like card beside a portrait (`portrait` in table window pixels).
class SeatCard : public QLabel {
public:
    explicit SeatCard(QWidget* tableWindow);
    void showFor(const QRect& portrait, bool leftOfPortrait, const QString& text);
};

}  // namespace vexal::props
