/*
 * Shows a camera's pictures in a round floating window. Opening checks the camera, starts it and
 * only then shows the window; from there each frame goes from the capture session to the video
 * sink, is converted to an image and kept, and triggers a repaint. Closing stops the camera and
 * hides the window, and the destructor does the same.
 */
#include "ui/recording/webcam_bubble.h"

#include "design/color_token.h"
#include "design/shape.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVideoFrame>
#include <QVideoSink>

namespace qs {

std::unique_ptr<QCamera> WebcamBubble::defaultCamera()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<QCamera>(device);
}

QPoint WebcamBubble::place(const QRect &available)
{
    // Uses x plus width because QRect::right() is one less. An area of 1440 × 900 at (0, 0) gives
    // (1440 - 180 - 24, 900 - 180 - 24) = (1236, 696).
    return QPoint(available.x() + available.width() - kSize - kMargin,
                  available.y() + available.height() - kSize - kMargin);
}

std::unique_ptr<WebcamBubble> WebcamBubble::open(QScreen *screen, const QRect &available, const CameraSource &camera)
{
    std::unique_ptr<QCamera> device = camera ? camera() : nullptr;
    if (!device || device->error() != QCamera::NoError || !device->isAvailable())
        return nullptr;
    std::unique_ptr<WebcamBubble> bubble(new WebcamBubble(std::move(device)));
    bubble->camera_->start();
    // Starting can fail even after the checks above. Returning here destroys the bubble, which
    // stops the camera, before anything was shown.
    if (bubble->camera_->error() != QCamera::NoError)
        return nullptr;
    bubble->showOn(screen, available);
    return bubble;
}

void WebcamBubble::showOn(QScreen *screen, const QRect &available)
{
    if (screen)
        setScreen(screen);
    setGeometry(QRect(place(available), QSize(kSize, kSize)));
    showInFront();
}

WebcamBubble::WebcamBubble(std::unique_ptr<QCamera> camera)
    : FloatingWindow([](QSize size) { return QRegion(QRect(QPoint(0, 0), size), QRegion::Ellipse); }),
      camera_(std::move(camera)), sink_(std::make_unique<QVideoSink>()),
      session_(std::make_unique<QMediaCaptureSession>())
{
    setFixedSize(kSize, kSize);
    // The session gets plain pointers; camera_ and sink_ keep the ownership and must outlive it.
    if (camera_)
        session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        present(frame.toImage());
    });
}

WebcamBubble::~WebcamBubble()
{
    close();
}

void WebcamBubble::close()
{
    if (camera_)
        camera_->stop();
    hide();
}

bool WebcamBubble::isCameraActive() const
{
    return camera_ && camera_->isActive();
}

void WebcamBubble::present(const QImage &frame)
{
    frame_ = frame;
    update();
}

void WebcamBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, kSize, kSize);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, Palette::ink());
    if (!frame_.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // Mirrored left to right, and scaled to fill the circle (cropped).
        painter.translate(kSize, 0);
        painter.scale(-1, 1);
        // The shorter side fills the circle and the longer one overhangs equally: a 1280 × 720
        // frame becomes 320 × 180 and starts at x = -70.
        const QSizeF target = QSizeF(frame_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(QPointF((kSize - target.width()) / 2, (kSize - target.height()) / 2), target), frame_);
        painter.restore();
    }
    // Drawn after restore(), so the ring lies over the picture and is neither clipped nor
    // mirrored.
    paintInkBorderedStroke(painter, circle, 999, kBorder, Palette::ink());
}

} // namespace qs
