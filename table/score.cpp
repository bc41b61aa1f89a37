/*
 * Builds the score sheet as a frameless tool window over the table: a portrait and name over each
 * of four columns, and each column with a detail list above its result box, all eight lists
 * without scroll bars. Callers fill the lists with `setLines` and the colour setters, then call
 * `fitLines`. `fitLines` shrinks the type in half-point steps and resizes every list through
 * `sizeLists` until the sheet fits the room it is given. Picking a row in any detail list picks
 * the same row in the other detail lists. The sheet is dragged by its body and hidden by its ✕
 * label.
 */
#include "table/score.h"

#include "media/resources.h"
#include "model/settlementlines.h"
#include "table/windows.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace vexal {

// A frameless tool window: dragging is handled by the mouse handlers below, and closing by the ✕
// label.
Score::Score(QWidget* table) : QWidget(table, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Score"));
    setWindowTitle(QStringLiteral("Score"));
    setStyleSheet(QStringLiteral("#Score{background:#f4ecd0;border:2px solid #8a6a2a;}"
                                 "QListWidget{background:#fffaf0;border:1px solid #c8b070;}"));
    makeSecondaryWindow(this);
    auto* grid = new QGridLayout(this);
    closeImage = new QLabel(QStringLiteral("✕"), this);
    closeImage->setAlignment(Qt::AlignRight);
    // The ✕ is a plain label, so its click is caught in `eventFilter`.
    closeImage->installEventFilter(this);
    grid->addWidget(closeImage, 0, 3);
    for (int r = 0; r < 4; ++r) {
        Tou[r] = new QLabel(this);
        Tou[r]->setFixedSize(48, 48);
        Tou[r]->setScaledContents(true);
        ID[r] = new QLabel(this);
        ID[r]->setAlignment(Qt::AlignCenter);
        auto* head = new QWidget(this);
        auto* hl = new QHBoxLayout(head);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->addWidget(Tou[r]);
        hl->addWidget(ID[r], 1);
        grid->addWidget(head, 1, r);
        // `State[r]` goes in grid row 2 as the detail list and `State[r + 4]` in row 3 as the
        // result box, matching the header's list numbering.
        State[r] = new QListWidget(this);
        State[r + 4] = new QListWidget(this);
        grid->addWidget(State[r], 2, r);
        grid->addWidget(State[r + 4], 3, r);
    }
    // The sheet is read whole: each list is sized to its lines (`fitLines`) and never scrolls.
    for (QListWidget* l : State) {
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setTextElideMode(Qt::ElideNone);
        l->setWordWrap(false);
    }
    // Every later `fitLines` starts again from this size, so shrinking for a small window does not
    // carry over to a larger one.
    m_fullPoints = State[0]->font().pointSizeF();
    // The empty row below takes any spare height, keeping the lists at the top.
    grid->setRowStretch(4, 1);
    for (int r = 0; r < 4; ++r) {
        // Only the detail lists are linked. `m_syncing` stops re-entry, because setting another
        // list's row emits that list's own `currentRowChanged`. A list with fewer lines than the
        // row keeps its selection.
        connect(State[r], &QListWidget::currentRowChanged, this, [this](int row) {
            if (m_syncing)
                return;
            m_syncing = true;
            for (int j = 0; j < 4; ++j)
                if (row < State[j]->count())
                    State[j]->setCurrentRow(row);
            m_syncing = false;
        });
    }
    sizeLists();
    hide();
}

// Each column as wide as its widest line (detail list or result box) and the lists of a row as
// high as the tallest, so that the lines of the four columns stay side by side.
void Score::sizeLists() {
    // Heights are shared per grid row: the detail lists all take the tallest of lists 0..3, and
    // the result boxes the tallest of lists 4..7.
    int detailHeight = 0;
    int boxHeight = 0;
    std::array<int, 4> widths{};
    for (int j = 0; j < 8; ++j) {
        QListWidget* l = State[static_cast<size_t>(j)];
        l->ensurePolished();
        const int frame = 2 * l->frameWidth();
        int height = frame;
        for (int i = 0; i < l->count(); ++i)
            height += l->sizeHintForRow(i);
        // An empty list keeps the height of one line, so an empty sheet still reads as one.
        if (l->count() == 0)
            height += l->fontMetrics().height() + 4;
        // At least fourteen digit widths, so empty or narrow columns keep a common minimum.
        // Folding with `j % 4` gives each column the wider of its detail list and its result box.
        const int width = frame + std::max(l->sizeHintForColumn(0), l->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
        widths[static_cast<size_t>(j % 4)] = std::max(widths[static_cast<size_t>(j % 4)], width);
        int& rowHeight = j < 4 ? detailHeight : boxHeight;
        rowHeight = std::max(rowHeight, height);
    }
    for (int j = 0; j < 8; ++j)
        State[static_cast<size_t>(j)]->setFixedSize(widths[static_cast<size_t>(j % 4)], j < 4 ? detailHeight : boxHeight);
    // The window then takes the size the new fixed list sizes need.
    adjustSize();
}

void Score::fitLines(const QSize& room) {
    constexpr double kSmallestPoints = 6;
    // The first pass restores the full size. Example: from 9 pt it tries 9, 8.5, 8 and so on down
    // to 6. At 6 the next step would fall below 6, so 6 is the last try even if the sheet still
    // does not fit.
    for (double points = m_fullPoints;; points -= 0.5) {
        for (QListWidget* l : State) {
            QFont f = l->font();
            f.setPointSizeF(points);
            l->setFont(f);
        }
        sizeLists();
        // The layout's size hint, raised to its minimum, is what the sheet needs on screen.
        const QSize need = sizeHint().expandedTo(minimumSizeHint());
        if ((need.width() <= room.width() && need.height() <= room.height()) || points - 0.5 < kSmallestPoints)
            break;
    }
}

void Score::clearLists() {
    for (QListWidget* l : State)
        l->clear();
}

// The new items are recoloured with the list's stored colour, so replacing lines keeps the list's
// colour. Any line that `scoreTermExplanation` explains gets that text as its tooltip.
void Score::setLines(int list, const std::vector<std::string>& lines) {
    QListWidget* l = State[static_cast<size_t>(list)];
    l->clear();
    for (const std::string& s : lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(s), l);
        const std::string help = scoreTermExplanation(s);
        if (!help.empty())
            item->setToolTip(QString::fromStdString(help));
    }
    setListColour(list, m_colours[static_cast<size_t>(list)]);
}

void Score::setListColour(int list, uint32_t rgb) {
    m_colours[static_cast<size_t>(list)] = rgb;
    QListWidget* l = State[static_cast<size_t>(list)];
    // Colours are packed as 0xRRGGBB; for example, 0xFF0000 is red.
    const QColor c((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    // Every item's foreground is reset here, so single-line colours from `setLineColour` have to
    // be set after this call.
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setForeground(c);
    l->setStyleSheet(QStringLiteral("QListWidget{color:%1;background:#fffaf0;}").arg(c.name()));
}

void Score::setLineColour(int list, int line, uint32_t rgb) {
    QListWidget* l = State[static_cast<size_t>(list)];
    // A line index outside the list is ignored.
    if (line >= 0 && line < l->count())
        l->item(line)->setForeground(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

QStringList Score::lines(int list) const {
    QStringList out;
    const QListWidget* l = State[static_cast<size_t>(list)];
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

void Score::mousePressEvent(QMouseEvent* event) {
    // The press's offset inside the frame is kept, so the window follows the pointer without
    // jumping.
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Score::mouseMoveEvent(QMouseEvent* event) {
    // Only a drag with the left button moves the sheet.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom);
}

bool Score::eventFilter(QObject* watched, QEvent* event) {
    // A press on the ✕ only hides the sheet; its lists and colours stay for the next show. The
    // press is consumed.
    if (watched == closeImage && event->type() == QEvent::MouseButtonPress) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vexal
