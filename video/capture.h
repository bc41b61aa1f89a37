// The own video's sources: the camera through Qt Multimedia, and a moving test pattern for tests
// and for a machine without a camera. Both hand out one JPEG per frame, scaled to the size of the
// view the frame is shown in, so any frame decodes alone and a peer may skip frames freely.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

#include "video/component.h"

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace vexal::video {

inline constexpr int kJpegQuality = 70;
inline constexpr int kPatternFramesPerSecond = 8;

// One picture as the bytes of one JPEG.
Bytes encodeJpeg(const QImage& image, int quality = kJpegQuality);
// `image` scaled to fill `size`, cut to it around its centre.
QImage fitTo(const QImage& image, const QSize& size);
// What a new peer is sent first: the frames' kind, width, height and rate.
Bytes describeFormat(const QSize& size, int framesPerSecond);

// The test pattern: colour bands that slide by a step each frame, a dot that circles, and the
// seat's account with the time of day written over it.
class PatternSource : public QObject, public CaptureSource {
    Q_OBJECT
public:
    PatternSource(const QString& account, const QSize& size, QObject* parent = nullptr);

    // Frame `n` of the pattern, stamped with `time` ("hh:mm:ss").
    static QImage draw(const QString& account, const QSize& size, int n, const QString& time);

    void setEvents(VideoEvents* events) override { m_events = events; }
    bool open() override;
    void setOptions(bool, bool, bool, int) override {}
    bool start() override;
    void stop() override;
    void close() override;
    Bytes format() const override;
    Bytes property() const override;

    bool running() const { return m_timer.isActive(); }
    // Draws, encodes and hands out the next frame at once (the timer's step).
    void captureFrame();

private:
    VideoEvents* m_events = nullptr;
    QString m_account;
    QSize m_size;
    QTimer m_timer;
    bool m_open = false;
    int m_frame = 0;
};

// The first camera the system offers. Frames come at the camera's rate and are passed on at most
// `framesPerSecond` a second.
class CameraSource : public QObject, public CaptureSource {
    Q_OBJECT
public:
    CameraSource(const QSize& size, int framesPerSecond = 10, QObject* parent = nullptr);
    ~CameraSource() override;

    // Whether the system offers any camera.
    static bool deviceThere();

    void setEvents(VideoEvents* events) override { m_events = events; }
    bool open() override;
    void setOptions(bool, bool, bool, int) override {}
    bool start() override;
    void stop() override;
    void close() override;
    Bytes format() const override;
    Bytes property() const override;

private:
    void onFrame(const QVideoFrame& frame);

    VideoEvents* m_events = nullptr;
    QSize m_size;
    int m_framesPerSecond;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    QElapsedTimer m_sinceLast;
    bool m_running = false;
};

}  // namespace vexal::video
