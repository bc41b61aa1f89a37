/*
 * Shows chests as labels on the form's Pic1 panel, along with a text label and a timer that
 * scripted changes drive. build() makes the chest labels, hidden and disabled, from the closed and
 * opened pictures. draw() then applies one ChestChange at a time and returns false for a kind it
 * does not handle. Left presses on a clickable chest go out through onChestClicked, and timer
 * ticks through onTimerTick. Every position and size given in the table's units goes through
 * m_form.units().
 */
#include "table/chestview.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/overloaded.h"
#include "platform/eventwait.h"
#include "table/mainform.h"

namespace vexal {

namespace {

// Set by Show from its clickable flag and cleared by Open; chestClickable() reads it.
const char* const kClickableProperty = "chestClickable";

// An empty or undecodable picture falls back to a drawn chest of the given size.
QPixmap decoded(const QByteArray& bytes, ChestSize size, bool opened) {
    QPixmap picture;
    if (!bytes.isEmpty() && picture.loadFromData(bytes))
        return picture;
    return ChestView::plainChest(size, opened);
}

}  // namespace

ChestView::ChestView(MainForm& form) : QObject(&form), m_form(form) {
    LbProp = new QLabel(form.Pic1);
    LbProp->setObjectName("LbProp");
    LbProp->setAttribute(Qt::WA_TransparentForMouseEvents);
    LbProp->hide();
    TimerProp = new QTimer(this);
    TimerProp->setObjectName("TimerProp");
    connect(TimerProp, &QTimer::timeout, this, [this] {
        if (onTimerTick)
            onTimerTick();
    });
    // Pause calls this; it can be replaced, and a cleared one makes Pause return at once.
    wait = [](int ms) { waitProcessingEvents(ms); };
}

ChestView::~ChestView() = default;

QPixmap ChestView::plainChest(ChestSize size, bool opened) {
    // Each side is at least 8 pixels: a size of 4 by 100 draws 8 by 100.
    const int w = std::max(8, size.width);
    const int h = std::max(8, size.height);
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor wood(139, 84, 38);
    const QColor band(226, 180, 60);
    // The body starts at 40% of the height when closed and at 45% when opened: for h = 100 it
    // spans 40 to 98, or 45 to 98.
    const double lidBottom = h * (opened ? 0.45 : 0.4);
    p.setPen(QPen(QColor(70, 40, 15), 2));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(2, lidBottom, w - 4, h - lidBottom - 2), 4, 4);
    if (opened) {
        // The lid thrown back and gold showing inside.
        p.setBrush(QColor(250, 215, 80));
        p.drawEllipse(QRectF(w * 0.15, lidBottom - h * 0.12, w * 0.7, h * 0.25));
        p.setBrush(wood.darker(120));
        p.drawRoundedRect(QRectF(4, 2, w - 8, lidBottom - h * 0.14), 4, 4);
    } else {
        p.setBrush(wood.lighter(110));
        p.drawRoundedRect(QRectF(2, 2, w - 4, lidBottom), 8, 8);
        p.setBrush(band);
        // The clasp straddles the lid's lower edge, in the middle 16% of the width.
        p.drawRect(QRectF(w * 0.42, lidBottom - h * 0.1, w * 0.16, h * 0.22));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    // The two straps sit at 12% and 82% of the width and run down the body.
    p.drawRect(QRectF(w * 0.12, lidBottom, w * 0.06, h - lidBottom - 2));
    p.drawRect(QRectF(w * 0.82, lidBottom, w * 0.06, h - lidBottom - 2));
    return picture;
}

void ChestView::build(int count, const QByteArray& closed, ChestSize closedSize, const QByteArray& opened,
                      ChestSize openedSize) {
    // Old labels are deleted later; a QPointer is null if its label is already gone.
    for (QPointer<QLabel>& c : m_chests)
        if (c)
            c->deleteLater();
    m_chests.clear();
    m_closedSize = closedSize;
    m_openedSize = openedSize;
    m_closed = decoded(closed, closedSize, false);
    m_opened = decoded(opened, openedSize, true);
    // New labels stay hidden and disabled until a Show change, showing the closed picture.
    for (int i = 0; i < count; ++i) {
        auto* image = new QLabel(m_form.Pic1);
        image->setObjectName(QString("chest%1").arg(i));
        image->setScaledContents(true);
        image->setPixmap(m_closed);
        image->setCursor(Qt::PointingHandCursor);
        image->installEventFilter(this);
        image->hide();
        image->setEnabled(false);
        m_chests.emplace_back(image);
    }
}

QLabel* ChestView::chest(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_chests.size())
        return nullptr;
    // Null for an index out of range or a label already deleted, because QPointer empties itself.
    return m_chests[static_cast<size_t>(index)].data();
}

bool ChestView::chestClickable(int index) const {
    QLabel* image = chest(index);
    // Visible, enabled and marked clickable are all needed; an opened chest is never clickable.
    return image && !image->isHidden() && image->isEnabled() && image->property(kClickableProperty).toBool();
}

// Converts a point in the table's units to pixels with a zero size.
QPoint ChestView::at(ChestPoint p) const { return m_form.units(p.x, p.y, 0, 0).topLeft(); }

bool ChestView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    for (size_t i = 0; i < m_chests.size(); ++i)
        if (m_chests[i] == watched) {
            if (chestClickable(static_cast<int>(i)) && onChestClicked)
                onChestClicked(static_cast<int>(i));
            // A press on any chest is consumed even when the chest is not clickable, so the label
            // never gets it.
            return true;
        }
    return false;
}

void ChestView::showLabel(const ChestLabel& label) {
    // The text is set even when the label is hidden, so it is there when it next shows.
    LbProp->setText(QString::fromStdString(label.text));
    if (!label.shown) {
        LbProp->hide();
        return;
    }
    QFont font = LbProp->font();
    // A positive size is in points; otherwise a pixel size follows the vertical scale, with a
    // floor of 8: scaleY 1.5 gives 21 pixels.
    if (label.fontSize > 0)
        font.setPointSize(label.fontSize);
    else
        font.setPixelSize(std::max(8, static_cast<int>(14 * m_form.scaleY())));  // a 14-unit column
    font.setBold(true);
    LbProp->setFont(font);
    QPalette palette = LbProp->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(label.colour));
    LbProp->setPalette(palette);
    // 0 aligns left, 2 right, and any other value centres.
    const Qt::Alignment horizontal = label.alignment == 0   ? Qt::AlignLeft
                                     : label.alignment == 2 ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
    LbProp->setAlignment(horizontal | Qt::AlignVCenter);
    LbProp->setGeometry(m_form.units(label.left, label.top, label.width, label.height));
    LbProp->show();
    LbProp->raise();
}

bool ChestView::draw(const ChestChange& change) {
    return std::visit(
        Overloaded{
            [&](const chest::Show& s) {
                // A bad index is ignored, yet the change still counts as handled.
                if (QLabel* image = chest(s.index)) {
                    image->setPixmap(m_closed);
                    // Show takes the closed size, and Open the opened size.
                    image->setGeometry(m_form.units(s.at.x, s.at.y, m_closedSize.width, m_closedSize.height));
                    image->setProperty(kClickableProperty, s.clickable);
                    image->setCursor(s.clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
                    image->setEnabled(true);
                    image->show();
                    image->raise();
                }
                return true;
            },
            [&](const chest::Hide& h) {
                if (QLabel* image = chest(h.index)) {
                    image->hide();
                    image->setEnabled(false);
                }
                return true;
            },
            [&](const chest::HideAll&) {
                for (QPointer<QLabel>& image : m_chests)
                    if (image && (!image->isHidden() || image->isEnabled())) {
                        image->hide();
                        image->setEnabled(false);
                    }
                return true;
            },
            [&](const chest::Unload&) {
                // Chest image 0 stays, hidden and disabled; the others go. They may be in the
                // middle of a move further up the stack, hence the later deletion.
                for (size_t i = 1; i < m_chests.size(); ++i)
                    if (m_chests[i])
                        m_chests[i]->deleteLater();
                if (!m_chests.empty()) {
                    // resize(1) keeps index 0 while dropping the deleted labels' pointers.
                    m_chests.resize(1);
                    if (m_chests[0]) {
                        m_chests[0]->hide();
                        m_chests[0]->setEnabled(false);
                    }
                }
                return true;
            },
            [&](const chest::Move& m) {
                // Only the position changes; size, picture and visibility stay.
                if (QLabel* image = chest(m.index))
                    image->move(at(m.to));
                return true;
            },
            [&](const chest::Open& o) {
                if (QLabel* image = chest(o.index)) {
                    image->setPixmap(m_opened);
                    image->setGeometry(m_form.units(o.at.x, o.at.y, m_openedSize.width, m_openedSize.height));
                    image->setProperty(kClickableProperty, false);
                    image->setCursor(Qt::ArrowCursor);
                    image->setEnabled(true);
                    image->show();
                    image->raise();
                }
                return true;
            },
            [&](const chest::Pause& p) {
                // Blocks for p.ms before the next change is applied.
                if (wait)
                    wait(p.ms);
                return true;
            },
            [&](const chest::Label& l) {
                showLabel(l.label);
                return true;
            },
            [&](const chest::Timer& t) {
                if (t.running) {
                    // The interval is set before each start, so a running timer picks up a new
                    // one.
                    TimerProp->setInterval(t.intervalMs);
                    TimerProp->start();
                } else {
                    TimerProp->stop();
                }
                return true;
            },
            [](const auto&) { return false; },
        },
        change);
}

}  // namespace vexal
