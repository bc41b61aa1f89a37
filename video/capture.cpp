/*
 * Turns pictures into the JPEG frames and format header the video components send, and provides
 * the two capture sources behind CaptureSource. Neither source sends anything itself: each hands
 * every finished frame to the VideoEvents set on it through frameCaptured. PatternSource draws a
 * frame on each tick of its QTimer. CameraSource connects a QCamera to a QVideoSink through a
 * capture session, takes frames on its own thread, drops those arriving faster than its rate and
 * crops the rest to its size. Calls are expected in the order setEvents, open, start, then stop
 * and close, and start returns true when capture could not begin.
 */
#include "video/capture.h"

#include <QBuffer>
#include <QCamera>
#include <QFont>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QTime>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexal::video {

// A failed save yields empty bytes, so the callers below skip empty frames instead of sending
// them.
Bytes encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality))
        return {};
    return Bytes(bytes.begin(), bytes.end());
}

QImage fitTo(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty())
        return {};
    // Scales until both sides cover `size`, then crops the overflow evenly from both sides; e.g.
    // 640x480 to 64x57 scales to about 76x57 and cuts 6 columns from the left.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                       size.height());
}

Bytes describeFormat(const QSize& size, int framesPerSecond) {
    const auto w = static_cast<uint16_t>(size.width());
    const auto h = static_cast<uint16_t>(size.height());
    // Nine bytes: the tag, width and height as little-endian 16-bit values, and the rate in one
    // byte; e.g. 64x57 at 8 gives ..., 64, 0, 57, 0, 8.
    return {'J', 'P', 'E', 'G', static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8),
            static_cast<uint8_t>(h & 0xFF), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(framesPerSecond)};
}

// ---- the test pattern

PatternSource::PatternSource(const QString& account, const QSize& size, QObject* parent)
    : QObject(parent), m_account(account), m_size(size) {
    // At 8 frames a second this is 125 ms.
    m_timer.setInterval(1000 / kPatternFramesPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &PatternSource::captureFrame);
}

QImage PatternSource::draw(const QString& account, const QSize& size, int n, const QString& time) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width();
    const int h = size.height();
    // Eight bands of colour sliding sideways, one pixel a frame, so two frames never match.
    const int band = std::max(1, w / 4);
    // Starting two bands left of the edge means the sideways shift of up to 2*band-1 pixels never
    // leaves the left edge unpainted.
    for (int x = -2 * band; x < w + band; x += band) {
        const int shifted = x + n % (2 * band);
        // The +16 keeps the hue positive for the bands left of the edge; x=-32 with band 16 gives
        // (-2+16)*45 % 360 = 270.
        const int hue = ((x / band + 16) * 45) % 360;
        p.fillRect(QRect(shifted, 0, band, h), QColor::fromHsv(hue, 150, 200));
    }
    // A dot going round the middle, a full turn every 32 frames.
    const double angle = n * (2 * std::numbers::pi / 32);
    // The dot moves on an ellipse whose radii are a quarter of the width and height, so it stays
    // inside any aspect ratio.
    const QPointF centre(w / 2.0 + std::cos(angle) * w / 4.0, h / 2.0 + std::sin(angle) * h / 4.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, std::max(2, w / 12), std::max(2, w / 12));
    // The account and the time on dark strips, top and bottom.
    QFont font;
    // Text height is a sixth of the picture, at least 8 pixels; each strip is that plus 2.
    font.setPixelSize(std::max(8, h / 6));
    font.setBold(true);
    p.setFont(font);
    const int line = font.pixelSize() + 2;
    p.fillRect(QRect(0, 0, w, line), QColor(0, 0, 0, 150));
    p.fillRect(QRect(0, h - line, w, line), QColor(0, 0, 0, 150));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, line), Qt::AlignCenter, account);
    p.drawText(QRect(0, h - line, w, line), Qt::AlignCenter, time);
    return image;
}

bool PatternSource::open() {
    m_open = true;
    return true;
}

bool PatternSource::start() {
    // Reports failure (true) before open or with an empty size, so nothing ticks without a place
    // to draw.
    if (!m_open || m_size.isEmpty())
        return true;
    m_timer.start();
    return false;
}

void PatternSource::stop() { m_timer.stop(); }

void PatternSource::close() {
    stop();
    // After close, start fails again until open is called.
    m_open = false;
}

Bytes PatternSource::format() const { return describeFormat(m_size, kPatternFramesPerSecond); }

Bytes PatternSource::property() const { return {static_cast<uint8_t>(kJpegQuality)}; }

void PatternSource::captureFrame() {
    // The counter is post-incremented, so the first frame drawn is frame 0 and each later one
    // differs.
    const QImage image = draw(m_account, m_size, m_frame++, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    const Bytes frame = encodeJpeg(image);
    if (m_events && !frame.empty())
        m_events->frameCaptured(frame);
}

// ---- the camera

CameraSource::CameraSource(const QSize& size, int framesPerSecond, QObject* parent)
    : QObject(parent), m_size(size), m_framesPerSecond(std::max(1, framesPerSecond)) {}

// Closing here detaches the sink and camera from the session before the members are destroyed.
CameraSource::~CameraSource() { close(); }

bool CameraSource::deviceThere() { return !QMediaDevices::videoInputs().isEmpty(); }

bool CameraSource::open() {
    // A second open while a camera exists succeeds without making a new one.
    if (m_camera)
        return true;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Without a default camera nothing is allocated and start will then report failure.
    if (device.isNull())
        return false;
    m_camera = std::make_unique<QCamera>(device);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    // The sink may call from the camera's thread; the frame is taken on this object's.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &CameraSource::onFrame, Qt::QueuedConnection);
    return true;
}

bool CameraSource::start() {
    if (!m_camera)
        return true;
    m_camera->start();
    // A camera another program holds, or one the system refuses, says so here.
    if (m_camera->error() != QCamera::NoError)
        return true;
    m_running = true;
    // Invalidated so the first frame after start always passes the rate check in onFrame.
    m_sinceLast.invalidate();
    return false;
}

void CameraSource::stop() {
    m_running = false;
    if (m_camera)
        m_camera->stop();
}

void CameraSource::close() {
    stop();
    if (m_session) {
        // The session is told to drop the sink and camera before they are reset, so it holds no
        // pointer to a destroyed object.
        m_session->setVideoSink(nullptr);
        m_session->setCamera(nullptr);
    }
    m_sink.reset();
    m_session.reset();
    m_camera.reset();
}

Bytes CameraSource::format() const { return describeFormat(m_size, m_framesPerSecond); }

Bytes CameraSource::property() const { return {static_cast<uint8_t>(kJpegQuality)}; }

void CameraSource::onFrame(const QVideoFrame& frame) {
    // Frames still queued after stop arrive here and are dropped.
    if (!m_running || !m_events)
        return;
    // With 10 frames a second the limit is 100 ms, so a 30 fps camera passes about every third or
    // fourth frame.
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < 1000 / m_framesPerSecond)
        return;
    m_sinceLast.restart();
    const Bytes jpeg = encodeJpeg(fitTo(frame.toImage(), m_size));
    if (!jpeg.empty())
        m_events->frameCaptured(jpeg);
}

}  // namespace vexal::video
