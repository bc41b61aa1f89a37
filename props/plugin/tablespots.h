// Where the plug-in's things go on the table: in the table's units (1024 by 768, the table's own
// size) and, for the windows, in pixels of the table window it was given.
#pragma once

#include <QPoint>
#include <QRect>

#include "props/plugin.h"

class QWidget;

namespace vexal::props {

// The chests' places and timing (without the pictures): three rows of five between the seats,
// the reveal in the middle of the table, each seat's opened chest beside its portrait.
ChestLayout chestLayout();

// Maps table units into the table window: the table is drawn at scale 1 or 0.78125 (scale code 2)
// and, inside a painted frame, starts 8 pixels in and 20 down.
class TableSpots {
public:
    void attach(QWidget* tableWindow, int scaleCode) {
        m_window = tableWindow;
        m_scale = scaleCode == 2 ? 0.78125 : 1.0;
    }
    QWidget* window() const { return m_window; }
    // In the table window's own pixels.
    QRect local(const QRect& units) const;
    QPoint local(const QPoint& units) const;
    // On the screen, for the plug-in's own windows.
    QPoint global(const QPoint& units) const;
    double scale() const { return m_scale; }

    // The portrait of each relative seat, in units.
    static QRect portrait(int relativeSeat);
    // The card counter's strip: over the top left of the table, between the room's name and the
    // left seat's portrait, clear of the top seat's markers, the calling box, the own hand and the
    // buttons.
    static QRect counterStrip();
    static QPoint propWindowCentre();

private:
    QPoint origin() const;
    QWidget* m_window = nullptr;
    double m_scale = 1.0;
};

}  // namespace vexal::props
