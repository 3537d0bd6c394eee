#pragma once

#include "ui/recording/floating_window.h"

#include <QCamera>
#include <QImage>

#include <functional>
#include <memory>

class QMediaCaptureSession;
class QScreen;
class QVideoFrame;
class QVideoSink;

namespace qs {

// The round webcam bubble: the camera's live picture, mirrored and cropped to
// fill a 180-point circle with an ink ring, floating in the lower-right
// corner of a screen's available area. Unlike the HUD it is part of the
// recorded picture.
class WebcamBubble : public FloatingWindow {
    Q_OBJECT
public:
    static constexpr int kSize = 180;
    static constexpr int kMargin = 24;
    static constexpr double kBorder = 3;

    // The camera to show; none when there is no camera.
    using CameraSource = std::function<std::unique_ptr<QCamera>()>;
    // The system's default camera, or none.
    static std::unique_ptr<QCamera> defaultCamera();

    // Shows the bubble on the screen (geometry and available area) and starts
    // the camera; none, and nothing shown, when the camera can't be used.
    static std::unique_ptr<WebcamBubble> open(QScreen *screen, const QRect &available,
                                              const CameraSource &camera = defaultCamera);
    // A bubble fed by camera, or without one only by present(); not shown yet.
    explicit WebcamBubble(std::unique_ptr<QCamera> camera);
    ~WebcamBubble() override;

    // Places the bubble in the corner of the screen's available area and
    // shows it without activating it.
    void showOn(QScreen *screen, const QRect &available);

    // The bubble's top-left corner on an available area.
    static QPoint place(const QRect &available);

    // Stops the camera and takes the bubble off the screen.
    void close();
    bool isCameraActive() const;
    const QImage &lastFrame() const { return frame_; }
    // Shows a picture as if the camera had sent it.
    void present(const QImage &frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QMediaCaptureSession> session_; // goes first: it refers to the camera and the sink
    QImage frame_;
};

} // namespace qs
