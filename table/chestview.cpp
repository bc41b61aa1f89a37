#include "table/chestview.h"

#include <QFont>
#include <QMouseEvent>

#include "core/overloaded.h"
#include "media/resources.h"
#include "platform/eventwait.h"
#include "table/mainform.h"
#include "table/pictures.h"

namespace vexal {

namespace {

const char* const kClickableProperty = "chestClickable";

// The plug-in's picture: a GIF by the table's own decoder (its first frame, transparent where the
// GIF is), anything else by Qt's readers. Bytes that decode to nothing give the table's own chest.
QPixmap decoded(const QByteArray& bytes, bool opened) {
    QPixmap picture;
    if (bytes.startsWith("GIF")) {
        const QImage image = decodeGifPicture(bytes);
        if (!image.isNull())
            return QPixmap::fromImage(image);
    } else if (!bytes.isEmpty() && picture.loadFromData(bytes)) {
        return picture;
    }
    return tablePicture(opened ? picture::kChestOpen : picture::kChestClosed);
}

}  // namespace

// The view is owned by whoever made it, not by the window: its widgets go with it, or with the
// window when that goes first.
ChestView::ChestView(MainForm& form) : m_form(form) {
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
    wait = [](int ms) { waitProcessingEvents(ms); };
}

ChestView::~ChestView() {
    for (QPointer<QLabel>& image : m_chests) delete image.data();
    delete LbProp.data();
}

void ChestView::build(int count, const QByteArray& closed, ChestSize closedSize, const QByteArray& opened,
                      ChestSize openedSize) {
    for (QPointer<QLabel>& c : m_chests)
        if (c)
            c->deleteLater();
    m_chests.clear();
    m_closedSize = closedSize;
    m_openedSize = openedSize;
    m_closed = decoded(closed, false);
    m_opened = decoded(opened, true);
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
    return m_chests[static_cast<size_t>(index)].data();
}

bool ChestView::chestClickable(int index) const {
    QLabel* image = chest(index);
    return image && !image->isHidden() && image->isEnabled() && image->property(kClickableProperty).toBool();
}

QPoint ChestView::at(ChestPoint p) const {
    return m_form.units(p.x, p.y, 0, 0).topLeft();
}

bool ChestView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    for (size_t i = 0; i < m_chests.size(); ++i)
        if (m_chests[i] == watched) {
            if (chestClickable(static_cast<int>(i)) && onChestClicked)
                onChestClicked(static_cast<int>(i));
            return true;
        }
    return false;
}

void ChestView::showLabel(const ChestLabel& label) {
    if (!LbProp)
        return;
    LbProp->setText(QString::fromStdString(label.text));
    if (!label.shown) {
        LbProp->hide();
        return;
    }
    QFont font = LbProp->font();
    if (label.fontSize > 0)
        font.setPointSize(label.fontSize);
    else
        font.setPixelSize(std::max(8, static_cast<int>(14 * m_form.scaleY())));  // a 14-unit column
    font.setBold(true);
    LbProp->setFont(font);
    QPalette palette = LbProp->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(label.colour));
    LbProp->setPalette(palette);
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
                if (QLabel* image = chest(s.index)) {
                    image->setPixmap(m_closed);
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
                    m_chests.resize(1);
                    if (m_chests[0]) {
                        m_chests[0]->hide();
                        m_chests[0]->setEnabled(false);
                    }
                }
                return true;
            },
            [&](const chest::Move& m) {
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
