/*
 * Builds and drives the table's video corners: for each of the four seats, a framed display over
 * the portrait, a command strip of four images under it, a reopen picture, and an enlarged window
 * made on demand. The model's steps arrive through draw, which passes each kind on to tile
 * drawing, frame display, the timers, or window opening and closing. Frames are always read from
 * the model's last frame for the seat, so a timer that fires late still shows the newest picture.
 * One event filter on the table, the strips, the command images and the reopen pictures handles
 * the hover pictures, the own seat's hint and the clicks, which leave through the onCommand and
 * onReopen callbacks.
 */
#include "table/videoview.h"

#include <QCloseEvent>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/overloaded.h"
#include "media/resources.h"
#include "table/mainform.h"

namespace vexal {

namespace vs = videostep;

namespace {

// Lengths here are in table units and are multiplied by the form's scaleX or scaleY before use; at
// scaleY 1.5 the strip is qRound(16 * 1.5) = 24 pixels tall.
constexpr int kStripUnits = 16;  // the strip's height and each image's side, in table units
constexpr int kViewCut = 7;      // the view leaves this much of the portrait's bottom free
// The hint's drop below the strip's top, and its two widths: the wide one is used only for the
// video switch image, whose name is the longest.
constexpr int kHintTop = 10;
constexpr int kHintWidth = 28;
constexpr int kWideHintWidth = 54;
// Each enlarged display is this many times the view's size in each direction; a 60 x 50 view gives
// 240 x 200.
constexpr int kEnlargement = 4;

// Every picture of the corners is loaded through here, from the GIF resources by number.
void setPicture(QLabel* label, int number) { LoadGifResource(number, kGifResourceType, label); }

}  // namespace

// The own seat's image 0 is the album, with pictures of its own. Any other image counts from
// kVideoCommandPicture by its index, plus 4 on hover, so image 2 on hover gives 850 + 2 + 4 = 856.
// For seats 1..3, image 3 takes + 8 instead, or + 9 on hover.
int videoCommandPicture(int seat, int image, bool hover) {
    if (seat == 0) {
        if (image == 0)
            return hover ? kVideoAlbumHoverPicture : kVideoAlbumPicture;
        return kVideoCommandPicture + image + (hover ? 4 : 0);
    }
    if (image == 3)
        return kVideoCommandPicture + (hover ? 9 : 8);
    return kVideoCommandPicture + image + (hover ? 4 : 0);
}

QString videoCommandName(int image) {
    static const char* const kNames[4] = {"像册", "放大", "拍照", "视频开关"};
    // An index outside 0..3 gives an empty string.
    return image >= 0 && image < 4 ? QString::fromUtf8(kNames[image]) : QString();
}

// ---- the display views

VideoDisplay::VideoDisplay(QWidget* parent) : QLabel(parent) {
    // Scaled contents stretch each frame to the label, whatever the JPEG's own size; black shows
    // until the first frame arrives.
    setScaledContents(true);
    setStyleSheet(QStringLiteral("background: black"));
}

// An empty buffer, or bytes that fail JPEG decoding, leave both the pixmap and the count
// unchanged, so framesShown counts only the frames actually drawn.
bool VideoDisplay::showFrame(const VideoBytes& frame) {
    QImage image;
    if (frame.empty() || !image.loadFromData(frame.data(), static_cast<int>(frame.size()), "JPG"))
        return false;
    setPixmap(QPixmap::fromImage(std::move(image)));
    ++m_shown;
    return true;
}

// Qt::Tool makes this a separate floating window over its parent. The fixed display size with zero
// margins gives the window exactly the enlarged view's size.
VideoWindow::VideoWindow(const QString& title, const QSize& viewSize, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_display(new VideoDisplay(this)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_display);
    m_display->setFixedSize(viewSize * kEnlargement);
}

// Any close that reaches the window, such as its title bar button, emits closedByUser before the
// base class handles it.
void VideoWindow::closeEvent(QCloseEvent* event) {
    emit closedByUser();
    QWidget::closeEvent(event);
}

// ---- the table's video corners

VideoView::VideoView(const VideoModel& model, MainForm& form) : QObject(&form), m_model(model), m_form(form) {
    // Every corner widget is a child of the table picture and stays unplaced until place() runs.
    QWidget* table = form.Pic1;
    for (int seat = 0; seat < 4; ++seat) {
        const size_t s = static_cast<size_t>(seat);
        m_frames[s] = new QLabel(table);
        m_frames[s]->setScaledContents(true);
        setPicture(m_frames[s], kVideoFramePicture + seat);
        m_views[s] = new VideoDisplay(table);
        m_views[s]->setObjectName(seat == 0 ? QStringLiteral("vcap1") : QStringLiteral("vshow%1").arg(seat));
        m_strips[s] = new QLabel(table);
        m_strips[s]->setObjectName(QStringLiteral("PicLocal%1").arg(seat));
        m_strips[s]->setScaledContents(true);
        m_strips[s]->setMouseTracking(true);
        // Mouse moves on the strip itself mean the pointer has left every image; the filter uses
        // them to restore the hover pictures.
        m_strips[s]->installEventFilter(this);
        setPicture(m_strips[s], kVideoStripPicture);
        for (int image = 0; image < 4; ++image) {
            QLabel* c = new QLabel(m_strips[s]);
            c->setScaledContents(true);
            c->setCursor(Qt::PointingHandCursor);
            c->setMouseTracking(true);
            // Commands are stored flat at seat * 4 + image, so seat 2 image 1 is index 9;
            // elsewhere / 4 and % 4 split the index back.
            c->installEventFilter(this);
            setPicture(c, videoCommandPicture(seat, image, false));
            m_commands[s * 4 + static_cast<size_t>(image)] = c;
        }
        m_reopen[s] = new QLabel(table);
        m_reopen[s]->setObjectName(QStringLiteral("ImgShow%1").arg(seat));
        m_reopen[s]->setScaledContents(true);
        m_reopen[s]->setCursor(Qt::PointingHandCursor);
        m_reopen[s]->installEventFilter(this);
        setPicture(m_reopen[s], kVideoReopenPicture);
        // Each seat's single-shot redraw timer shows the model's last frame 30 ms after a
        // RedrawSoon step, and only while that seat's strip is visible.
        m_redraw[s] = new QTimer(this);
        m_redraw[s]->setSingleShot(true);
        m_redraw[s]->setInterval(kRedrawMilliseconds);
        connect(m_redraw[s], &QTimer::timeout, this, [this, seat] {
            if (PicLocal(seat)->isVisible())
                view(seat)->showFrame(m_model.lastFrame(seat));
        });
        for (QWidget* w : std::initializer_list<QWidget*>{m_frames[s], m_views[s], m_strips[s], m_reopen[s]})
            w->hide();
    }
    m_hint = new QLabel(table);
    m_hint->setObjectName(QStringLiteral("Tiplbl"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setStyleSheet(QStringLiteral("background: #ffffe1; color: black; border: 1px solid #808080"));
    m_hint->hide();
    // Filtering the table itself lets mouse moves over it hide the hint.
    table->installEventFilter(this);

    // One zoom timer serves all seats. Because openWindow overwrites m_zoomSeat and restarts the
    // timer, opening a second window before it fires fills only the newer one.
    m_zoom.setSingleShot(true);
    m_zoom.setInterval(kZoomMilliseconds);
    connect(&m_zoom, &QTimer::timeout, this, [this] {
        if (VideoWindow* w = enlarged(m_zoomSeat))
            w->display()->showFrame(m_model.lastFrame(m_zoomSeat));
    });
}

// Enlarged windows are children of the form, not of this object, so each is unloaded here.
VideoView::~VideoView() {
    for (int seat = 0; seat < 4; ++seat)
        unloadWindow(seat);
}

// The view takes the portrait's rectangle less kViewCut scaled units at the bottom; a 60 x 70
// portrait at scaleY 1 gives a 60 x 63 view.
QRect VideoView::viewRect(int seat) const {
    const QRect face = m_form.Tou.at(static_cast<size_t>(seat))->geometry();
    return QRect(face.left(), face.top(), face.width(), face.height() - qRound(kViewCut * m_form.scaleY()));
}

// The strip starts right under the view, at the view's width and 16 scaled units tall, so it
// covers the portrait's freed bottom and reaches 9 units below it.
QRect VideoView::stripRect(int seat) const {
    const QRect v = viewRect(seat);
    return QRect(v.left(), v.top() + v.height(), v.width(), qRound(kStripUnits * m_form.scaleY()));
}

void VideoView::place(int seat) {
    const size_t s = static_cast<size_t>(seat);
    const QRect v = viewRect(seat);
    m_views[s]->setGeometry(v);
    // The frame picture reaches 3 scaled units beyond the view on every side.
    const int edge = qRound(3 * m_form.scaleX());
    m_frames[s]->setGeometry(v.adjusted(-edge, -edge, edge, edge));
    const QRect strip = stripRect(seat);
    m_strips[s]->setGeometry(strip);
    // The four images share the strip's width by integer division; an 82-pixel strip gives
    // 20-pixel images and leaves 2 pixels bare at the right.
    const int side = strip.width() / 4;
    for (int image = 0; image < 4; ++image)
        m_commands[s * 4 + static_cast<size_t>(image)]->setGeometry(image * side, 0, side, strip.height());
    // The reopen picture is a square of the strip's height at the strip's left end, where the
    // first command image lies.
    m_reopen[s]->setGeometry(strip.left(), strip.top(), strip.height(), strip.height());
}

void VideoView::drawTile(int seat) {
    const size_t s = static_cast<size_t>(seat);
    const VideoTile& t = m_model.tile(seat);
    // Geometry is recomputed on every tile change, so the pieces follow the portraits and the
    // current scale.
    place(seat);
    QLabel* portrait = m_form.Tou[s];
    portrait->setVisible(t.portrait);
    portrait->setEnabled(t.portraitEnabled);
    // The portrait is raised first, so the video pieces raised after it end up on top.
    if (t.portrait)
        portrait->raise();
    m_frames[s]->setVisible(t.frame);
    m_views[s]->setVisible(t.view);
    m_strips[s]->setVisible(t.strip);
    m_reopen[s]->setVisible(t.reopen);
    // The view lies over its portrait, the frame around both.
    for (QWidget* w : std::initializer_list<QWidget*>{m_frames[s], m_views[s], m_strips[s], m_reopen[s]})
        if (w->isVisible())
            w->raise();
    // Once the own strip is hidden, no image is left under the hint, so the hint goes too.
    if (!t.strip && seat == 0)
        hideHint();
}

void VideoView::openWindow(int seat) {
    const size_t s = static_cast<size_t>(seat);
    if (!m_windows[s]) {
        // The title is read only when the window is made: the own-video caption, or the seat's
        // shown name from the session state.
        const QString title = seat == 0 ? QStringLiteral("本机视频")
                                        : QString::fromStdString(m_form.state().shownNames[s]);
        // The size comes from the view rectangle at this moment; later scale changes do not resize
        // a window that already exists.
        m_windows[s] = new VideoWindow(title, viewRect(seat).size(), &m_form);
        m_windows[s]->setObjectName(seat == 0 ? QStringLiteral("frm_Local") : QStringLiteral("frm_Remote%1").arg(seat));
        connect(m_windows[s], &VideoWindow::closedByUser, this, [this, seat] {
            if (onEnlargedClosed)
                onEnlargedClosed(seat);
        });
        // It opens over the table's middle; the player may move it from there.
        m_windows[s]->adjustSize();
        m_windows[s]->move(m_form.mapToGlobal(m_form.rect().center()) - m_windows[s]->rect().center());
    }
    m_windows[s]->show();
    m_windows[s]->raise();
    // Records which seat the shared zoom timer fills, then restarts it.
    m_zoomSeat = seat;
    m_zoom.start();
}

void VideoView::unloadWindow(int seat) {
    const size_t s = static_cast<size_t>(seat);
    if (!m_windows[s])
        return;
    VideoWindow* w = m_windows[s];
    // The slot is cleared and the signals are cut before hiding, so nothing from the dying window
    // reaches this object; deleteLater leaves the deletion to the event loop.
    m_windows[s] = nullptr;
    w->disconnect(this);
    w->hide();
    w->deleteLater();
}

void VideoView::draw(const VideoStep& step) {
    // Step kinds with no entry here fall into the empty generic lambda; PointsTakenMoved is only
    // passed on, and only when movePointsTaken is set.
    std::visit(Overloaded{
                   [&](const vs::TileChanged& t) { drawTile(t.seat); },
                   [&](const vs::FrameShown& f) { view(f.seat)->showFrame(m_model.lastFrame(f.seat)); },
                   [&](const vs::RedrawSoon& r) { Timer_Vshow(r.seat).start(); },
                   [&](const vs::PointsTakenMoved& p) {
                       if (movePointsTaken)
                           movePointsTaken(p.seat);
                   },
                   [&](const vs::EnlargedOpened& e) { openWindow(e.seat); },
                   [&](const vs::EnlargedFrame& e) {
                       // Ignored when the seat has no enlarged window; the display is raised after
                       // each frame.
                       if (VideoWindow* w = enlarged(e.seat)) {
                           w->display()->showFrame(m_model.lastFrame(e.seat));
                           w->display()->raise();
                       }
                   },
                   [&](const vs::EnlargedClosed& e) { unloadWindow(e.seat); },
                   [&](const vs::HintHidden&) { hideHint(); },
                   [](const auto&) {},
               },
               step);
}

void VideoView::showCaptured(const VideoBytes& frame) {
    // Camera frames are dropped while the capture view is hidden.
    if (m_views[0]->isVisible())
        m_views[0]->showFrame(frame);
}

void VideoView::hideHint() { m_hint->hide(); }

void VideoView::enterCommand(int index) {
    const size_t i = static_cast<size_t>(index);
    // The picture changes only on the first enter or move, so repeated mouse moves never reload
    // the GIF.
    if (m_hover[i])
        return;
    m_hover[i] = true;
    const int seat = index / 4;
    const int image = index % 4;
    setPicture(m_commands[i], videoCommandPicture(seat, image, true));
    // Only the own seat's images show the hint.
    if (seat != 0)
        return;
    const QRect strip = m_strips[0]->geometry();
    const QRect im = m_commands[i]->geometry();
    // At scaleX 1 the image equal to kVideoSwitch gets a 54-pixel hint and the others 28.
    const int width = qRound((image == kVideoSwitch ? kWideHintWidth : kHintWidth) * m_form.scaleX());
    m_hint->setText(videoCommandName(image));
    // The hint starts at the image's right edge, in table coordinates: with the strip's left at
    // 100 and image 1 of side 20, x = 100 + 20 + 20 = 140.
    m_hint->setGeometry(strip.left() + im.left() + im.width(), strip.top() + qRound(kHintTop * m_form.scaleY()), width,
                        qRound(kStripUnits * m_form.scaleY()));
    m_hint->show();
    m_hint->raise();
}

// Only images whose hover flag is set are reset and reloaded; all flags end up false.
void VideoView::restoreCommands() {
    hideHint();
    for (size_t i = 0; i < m_commands.size(); ++i) {
        if (!m_hover[i])
            continue;
        m_hover[i] = false;
        setPicture(m_commands[i], videoCommandPicture(static_cast<int>(i) / 4, static_cast<int>(i) % 4, false));
    }
}

bool VideoView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_form.Pic1) {
        // The table only hides the hint, and only while the own video runs, and its events always
        // go on.
        if (type == QEvent::MouseMove && m_model.ownRunning())
            hideHint();
        return false;
    }
    for (int seat = 0; seat < 4; ++seat) {
        if (watched == m_strips[static_cast<size_t>(seat)] && type == QEvent::MouseMove) {
            restoreCommands();
            return false;
        }
        if (watched == m_reopen[static_cast<size_t>(seat)]) {
            if (type == QEvent::Enter)
                setPicture(m_reopen[static_cast<size_t>(seat)], kVideoReopenHoverPicture);
            else if (type == QEvent::Leave)
                setPicture(m_reopen[static_cast<size_t>(seat)], kVideoReopenPicture);
            else if (type == QEvent::MouseButtonRelease && onReopen)
                onReopen(seat);
            // Taken here, so the release comes back here and not to the table under it.
            return type == QEvent::MouseButtonPress;
        }
    }
    // On a command image, enter or move sets the hover picture and the hint, leave restores them
    // all, and a left-button release reports the seat and image through onCommand.
    for (int index = 0; index < 16; ++index) {
        if (watched != m_commands[static_cast<size_t>(index)])
            continue;
        if (type == QEvent::Enter || type == QEvent::MouseMove) {
            enterCommand(index);
            return type == QEvent::MouseMove;  // not on to the strip, which would put it back
        } else if (type == QEvent::Leave) {
            restoreCommands();
        } else if (type == QEvent::MouseButtonPress) {
            return true;  // the release then comes to this image, not to the table under it
        } else if (type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && onCommand)
                onCommand(index / 4, index % 4);
        }
        return false;
    }
    // Objects not matched above go to the base filter.
    return QObject::eventFilter(watched, event);
}

}  // namespace vexal
