#pragma once

#include "reels/render_plan.h"
#include "reels/video_composition.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QAudioSink;

namespace qs {

class SoundFeed;

// A prepared edited video (or the recorded movie itself) ready to play: a thread
// decodes and draws a few frames ahead, the sound goes through the sound server
// and is the clock. Lives on the GUI thread; every time is output seconds.
class PlayerItem : public QObject {
    Q_OBJECT
public:
    // Frames drawn ahead of the clock.
    static constexpr size_t framesAhead = 4;

    explicit PlayerItem(VideoRenderer::Prepared prepared, QObject *parent = nullptr);
    ~PlayerItem() override;

    // The recorded movie as it is, at its own size.
    static std::shared_ptr<PlayerItem> original(const QString &movie);

    double duration() const { return prepared_.duration; }
    bool isPlaying() const { return playing_; }
    double currentTime() const;
    // The picture on screen and the output time it was drawn for.
    const QImage &currentFrame() const { return frame_; }
    double frameTime() const { return frameTime_; }
    QSize renderSize() const { return prepared_.renderSize; }
    // The sound goes out to the sound server (false without sound or without a server).
    bool soundOut() const { return sink_ != nullptr; }

    void play();
    void pause();
    // Exact: the next picture is the one drawn for t itself.
    void seek(double t);

signals:
    void frameChanged();
    void timeChanged(double t); // about every 0.2 s while playing
    void ended();

private:
    struct Drawn {
        double time = 0;
        QImage image;
    };
    void restartFrom(double t);
    void resetClock();
    void startSound(double t);
    void stopSound();
    void tick();
    void work(std::stop_token stop);

    VideoRenderer::Prepared prepared_;
    QImage frame_;
    double frameTime_ = -1;
    bool playing_ = false;
    double base_ = 0; // output time when the clock started or stopped
    QElapsedTimer wall_;
    // The sound clock minus wall_, and the last time given out, which never
    // goes back while playing. Apart by more than kClockSnap seconds, the
    // clock jumps to the sound; else each reading moves it kClockSteer of the way.
    static constexpr double kClockSnap = 0.15;
    static constexpr double kClockSteer = 0.02;
    mutable double clockOffset_ = 0;
    mutable double clockLast_ = 0;
    std::unique_ptr<SoundFeed> feed_;
    QAudioSink *sink_ = nullptr;
    QTimer display_;
    QTimer reporter_;

    // Shared with the drawing thread.
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::deque<Drawn> queue_;
    double next_ = 0;          // output time of the next frame to draw
    uint64_t generation_ = 0;  // raised by every seek
    bool exactNext_ = true;    // next_ is a seek target, not a frame slot
    std::jthread worker_;
};

// Shows a player item's pictures, scaled to fit with black around them.
class MoviePlayer : public QWidget {
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget *parent = nullptr);
    void setItem(std::shared_ptr<PlayerItem> item);
    PlayerItem *item() const { return item_.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<PlayerItem> item_;
    QMetaObject::Connection connection_;
};

namespace VideoRenderer {
// A player item of the edited video; throws what preparation throws.
std::shared_ptr<PlayerItem> playerItem(const QString &movie, const RenderPlan &plan);
} // namespace VideoRenderer

} // namespace qs
