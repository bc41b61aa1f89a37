#include "props/plugin/tablespots.h"

#include <QWidget>
#include <QtMath>

namespace vexal::props {

namespace {

constexpr int kTableWide = 1024;
constexpr int kTableHigh = 768;
// The table's portraits (64 units square): own seat, then left, top, right.
constexpr QPoint kPortrait[4] = {{30, 446}, {40, 146}, {400, 24}, {866, 146}};
constexpr int kChestWide = 60;
constexpr int kChestHigh = 50;
constexpr int kChestGap = 16;
// Rows of the three groups: the own group just above the own hand's raised cards, the other two
// above the middle; the reveal point lies between them, low enough that the notice fits above it.
constexpr int kGroupTop[3] = {420, 180, 256};
constexpr QPoint kRevealCentre = {512, 385};

}  // namespace

ChestLayout chestLayout() {
    ChestLayout l;
    const int rowWide = 5 * kChestWide + 4 * kChestGap;
    const int rowLeft = kTableWide / 2 - rowWide / 2;
    std::vector<int> lefts, tops;
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 5; ++i) {
            lefts.push_back(rowLeft + i * (kChestWide + kChestGap));
            tops.push_back(kGroupTop[g]);
        }
    l.chestPositions = lefts;
    l.chestPositions.insert(l.chestPositions.end(), tops.begin(), tops.end());
    l.revealCentre = {kRevealCentre.x(), kRevealCentre.y()};
    // The opened chest comes to rest beside each portrait, towards the middle of the table and
    // clear of the seat's name and coins: right of the own seat's name (above it stands the left
    // seat's score), above the side portraits, left of the top one.
    const QPoint rest[4] = {{200, 446}, {42, 84}, {332, 30}, {868, 84}};
    for (const QPoint& p : rest)
        l.seatDestinations.push_back(p.x());
    for (const QPoint& p : rest)
        l.seatDestinations.push_back(p.y());
    // The notice sits below the upper rows of chests and above the reveal point: higher up it would
    // run into the top seat's cards, its score and its ready mark, which stay drawn over it.
    l.labelAnchor = {kTableWide / 2, kGroupTop[2] + kChestHigh};
    l.tickMillis = 60;
    l.steps = 20;
    return l;
}

QRect TableSpots::portrait(int relativeSeat) { return QRect(kPortrait[relativeSeat & 3], QSize(64, 64)); }

QRect TableSpots::counterStrip() { return QRect(14, 92, 316, 48); }

QPoint TableSpots::propWindowCentre() { return QPoint(kTableWide / 2, 290); }

QPoint TableSpots::origin() const {
    if (!m_window)
        return {};
    // A window larger than the table it shows has the painted frame round it.
    const bool framed = m_window->width() > qRound(kTableWide * m_scale) ||
                        m_window->height() > qRound(kTableHigh * m_scale);
    return framed ? QPoint(8, 20) : QPoint();
}

QPoint TableSpots::local(const QPoint& units) const {
    return origin() + QPoint(qRound(units.x() * m_scale), qRound(units.y() * m_scale));
}

QRect TableSpots::local(const QRect& units) const {
    return QRect(local(units.topLeft()),
                 QSize(qRound(units.width() * m_scale), qRound(units.height() * m_scale)));
}

QPoint TableSpots::global(const QPoint& units) const {
    const QPoint p = local(units);
    return m_window ? m_window->mapToGlobal(p) : p;
}

}  // namespace vexal::props
