/*
 * Draws the plug-in's animated overlays as child labels of the table window. ThrowFlight moves its
 * picture along an arc with a QVariantAnimation, switches to the landing picture at the end and
 * then deletes itself. ChestGlow redraws a rotating glow picture on a timer until it is deleted,
 * and SeatCard stays hidden until showFor places text beside a portrait. Each one ignores the
 * mouse, so clicks reach the table beneath.
 */
#include "props/plugin/overlays.h"

#include <QTimer>
#include <QVariantAnimation>

#include "props/plugin/pictures.h"

namespace vexal::props {

namespace {
constexpr int kFlightMillis = 1000;
constexpr int kLandingMillis = 900;
// The arc's peak height above the straight line, reached halfway through the flight.
constexpr int kArcPixels = 90;
}  // namespace

ThrowFlight::ThrowFlight(QWidget* tableWindow, const QImage& picture, const QImage& landing, QPoint from,
                         QPoint to)
    : QLabel(tableWindow), m_landing(QPixmap::fromImage(landing)) {
    setObjectName("flight");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setPixmap(QPixmap::fromImage(picture));
    resize(picture.size());
    // Positions are centres, so the label is shifted back by half its own size.
    move(from - rect().center());
    raise();
    show();
    auto* flight = new QVariantAnimation(this);
    flight->setDuration(kFlightMillis);
    flight->setStartValue(0.0);
    flight->setEndValue(1.0);
    connect(flight, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& v) {
        const double t = v.toDouble();
        // A throw rises and falls: a parabola over the straight line between the seats.
        const QPointF straight = QPointF(from) + (QPointF(to) - QPointF(from)) * t;
        // 4·t·(1−t) is 0 at both ends and 1 at t = 0.5, so the picture rises 90 pixels at
        // mid-flight; at t = 0.25 it is 67.5 pixels up.
        const QPointF at = straight - QPointF(0, kArcPixels * 4 * t * (1 - t));
        move(at.toPoint() - rect().center());
    });
    connect(flight, &QVariantAnimation::finished, this, [this, to] {
        setPixmap(m_landing);
        resize(m_landing.size());
        move(to - rect().center());
        // deleteLater runs after the landing pause; the plug-in's QPointer to this label then
        // reads null.
        QTimer::singleShot(kLandingMillis, this, [this] { deleteLater(); });
    });
    flight->start();
}

ChestGlow::ChestGlow(QWidget* tableWindow, QPoint centre, int size) : QLabel(tableWindow), m_size(size) {
    setObjectName("chestGlow");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(size, size);
    move(centre - QPoint(size / 2, size / 2));
    setPixmap(QPixmap::fromImage(glowPicture(m_size, 0)));
    m_timer = new QTimer(this);
    // At 50 ms per frame, 24 frames make one full cycle in 1.2 s. The phase frame/24 runs from 0
    // up to 23/24, then wraps to 0.
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 24;
        setPixmap(QPixmap::fromImage(glowPicture(m_size, m_frame / 24.0)));
    });
    m_timer->start();
    raise();
    show();
}

SeatCard::SeatCard(QWidget* tableWindow) : QLabel(tableWindow) {
    setObjectName("seatCard");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet("background: #fff8dc; color: #3a2a10; border: 1px solid #a08040; border-radius: 3px;"
                  " padding: 4px 6px; font-size: 12px;");
    hide();
}

void SeatCard::showFor(const QRect& portrait, bool leftOfPortrait, const QString& text) {
    setText(text);
    adjustSize();
    // Leaves a 4-pixel gap between the card and the portrait on the chosen side.
    QPoint at = leftOfPortrait ? QPoint(portrait.left() - width() - 4, portrait.top())
                               : QPoint(portrait.right() + 4, portrait.top());
    if (QWidget* table = parentWidget()) {
        // qMax(0, …) keeps the upper bound at zero or more, so a card larger than the table is
        // pinned to its left or top edge.
        at.setX(qBound(0, at.x(), qMax(0, table->width() - width())));
        at.setY(qBound(0, at.y(), qMax(0, table->height() - height())));
    }
    move(at);
    raise();
    show();
}

}  // namespace vexal::props
