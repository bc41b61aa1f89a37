// `VideoView`: the table's video corners. Over each seat's portrait it owns the seat's view (the
// own seat's is the capture view `vcap1`, the others' `vshow` 1..3), the frame picture around it
// (`ImgKuang`), the command strip under it (`PicLocal`, with four images `ImCmd` each), the
// picture that opens a hidden video again (`ImgShow`) and the hint box `Tiplbl`; and the enlarged
// windows `frm_Local` and `frm_Remote1..3`. It draws from the video model and turns clicks into
// the model's commands; the hover pictures and the hint are its own.
#pragma once

#include <QLabel>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "model/videomodel.h"

namespace vexal {

class MainForm;

// Pictures of the video table commands (850 + entry) and the own album.
inline constexpr int kVideoCommandPicture = 850;
inline constexpr int kVideoAlbumPicture = 863;
inline constexpr int kVideoAlbumHoverPicture = 864;
inline constexpr int kVideoReopenPicture = 860;
inline constexpr int kVideoReopenHoverPicture = 861;
inline constexpr int kVideoStripPicture = 862;
inline constexpr int kVideoFramePicture = 811;  // + seat

// The normal or hover picture of image `image` (0..3) of seat `seat`'s command strip.
int videoCommandPicture(int seat, int image, bool hover);
// The hint box's text of the own commands.
QString videoCommandName(int image);

// A display view: shows one JPEG frame filling the view.
class VideoDisplay : public QLabel {
    Q_OBJECT
public:
    explicit VideoDisplay(QWidget* parent = nullptr);
    // False when the bytes are no picture; the view keeps what it showed.
    bool showFrame(const VideoBytes& frame);
    int framesShown() const { return m_shown; }

private:
    int m_shown = 0;
};

// An enlarged window: one seat's video, four times the view's size.
class VideoWindow : public QWidget {
    Q_OBJECT
public:
    VideoWindow(const QString& title, const QSize& viewSize, QWidget* parent = nullptr);
    VideoDisplay* display() const { return m_display; }

signals:
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    VideoDisplay* m_display;
};

class VideoView : public QObject {
    Q_OBJECT
public:
    static constexpr int kZoomMilliseconds = 100;
    static constexpr int kRedrawMilliseconds = 30;

    VideoView(const VideoModel& model, MainForm& form);
    ~VideoView() override;

    // A step of the model that the video views draw; the others pass by.
    void draw(const VideoStep& step);
    // The capture view shows the own camera's pictures as they come.
    void showCaptured(const VideoBytes& frame);

    // The player's clicks.
    std::function<void(int seat, int image)> onCommand;
    std::function<void(int seat)> onReopen;
    std::function<void(int seat)> onEnlargedClosed;
    // The seat's points-taken display moves out of the strip's way (the round's view owns it).
    std::function<void(int seat)> movePointsTaken;

    // Where seat `seat`'s view lies over its portrait, in the table's pixels.
    QRect viewRect(int seat) const;
    QRect stripRect(int seat) const;

    VideoDisplay* view(int seat) const { return m_views.at(static_cast<size_t>(seat)); }
    QLabel* ImgKuang(int seat) const { return m_frames.at(static_cast<size_t>(seat)); }
    QLabel* PicLocal(int seat) const { return m_strips.at(static_cast<size_t>(seat)); }
    QLabel* ImCmd(int index) const { return m_commands.at(static_cast<size_t>(index)); }
    QLabel* ImgShow(int seat) const { return m_reopen.at(static_cast<size_t>(seat)); }
    QLabel* Tiplbl() const { return m_hint; }
    // frm_Local (0) and frm_Remote1..3, or null while unloaded.
    VideoWindow* enlarged(int seat) const { return m_windows.at(static_cast<size_t>(seat)); }
    QTimer& Timer_Zoom() { return m_zoom; }
    QTimer& Timer_Vshow(int seat) { return *m_redraw.at(static_cast<size_t>(seat)); }
    bool hoverFlag(int index) const { return m_hover.at(static_cast<size_t>(index)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawTile(int seat);
    void place(int seat);
    void openWindow(int seat);
    void unloadWindow(int seat);
    void enterCommand(int index);
    void restoreCommands();
    void hideHint();

    const VideoModel& m_model;
    MainForm& m_form;
    std::array<VideoDisplay*, 4> m_views{};
    std::array<QLabel*, 4> m_frames{};
    std::array<QLabel*, 4> m_strips{};
    std::array<QLabel*, 16> m_commands{};
    std::array<bool, 16> m_hover{};
    std::array<QLabel*, 4> m_reopen{};
    QLabel* m_hint = nullptr;
    std::array<VideoWindow*, 4> m_windows{};
    QTimer m_zoom;
    int m_zoomSeat = 0;
    std::array<QTimer*, 4> m_redraw{};
};

}  // namespace vexal
