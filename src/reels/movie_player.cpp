/*
 * Plays a render plan live: a worker thread draws frames ahead into a queue, a timer shows those
 * whose time has come, and an audio sink pulls the composed sound. The sound's position steers a
 * wall clock, which the pictures and the reported time both follow. Worker and timer share the
 * queue, the next frame time and a generation number under one lock. A seek raises the generation,
 * so a frame still being drawn for the old position is thrown away. The widget paints whichever
 * picture its item currently holds.
 */
#include "reels/movie_player.h"

#include "reels/video_export.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPainter>

#include <cmath>

namespace qs {

// Pulls the composed sound for the sound server, from a start time on.
class SoundFeed : public QIODevice, public SoundSink {
public:
    SoundFeed(const VideoRenderer::Prepared &prepared, double start)
        : composer_(prepared, start), start_(start), duration_(prepared.duration)
    {
    }

    bool isSequential() const override { return true; }
    bool exhausted() const { return exhausted_; }

    int64_t audioSamples() const override { return written_; }
    void writeAudio(const float *left, const float *right, int count) override
    {
        for (int i = 0; i < count; ++i) {
            buffer_.push_back(left[i]);
            buffer_.push_back(right[i]);
        }
        written_ += count;
    }

protected:
    qint64 readData(char *data, qint64 maximum) override
    {
        // Only whole stereo frames of two floats are delivered: a request for 100 bytes is
        // answered with at most 12 frames, 96 bytes.
        const auto wanted = size_t(maximum / qint64(2 * sizeof(float)));
        while (buffer_.size() / 2 < wanted && !exhausted_) {
            // The position is worked out from the sample count instead of adding up steps, so
            // rounding errors do not accumulate.
            const double reached = start_ + double(written_) / ExportEncoder::sampleRate;
            if (reached >= duration_ - 1e-9) {
                exhausted_ = true;
                break;
            }
            try {
                composer_.produceUntil(std::min(reached + 0.05, duration_), *this);
            } catch (const std::exception &) {
                // A composing error ends the sound as if it had run out, which keeps the exception
                // from reaching the sink that called, and currentTime() then goes on by the wall
                // clock.
                exhausted_ = true;
            }
        }
        const size_t count = std::min(wanted, buffer_.size() / 2);
        std::memcpy(data, buffer_.data(), count * 2 * sizeof(float));
        buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(count * 2));
        return qint64(count * 2 * sizeof(float));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    AudioComposer composer_;
    double start_ = 0;
    double duration_ = 0;
    int64_t written_ = 0;
    std::vector<float> buffer_;
    bool exhausted_ = false;
};

PlayerItem::PlayerItem(VideoRenderer::Prepared prepared, QObject *parent)
    : QObject(parent), prepared_(std::move(prepared))
{
    display_.setInterval(10);
    connect(&display_, &QTimer::timeout, this, &PlayerItem::tick);
    reporter_.setInterval(200);
    connect(&reporter_, &QTimer::timeout, this, [this] {
        if (playing_)
            emit timeChanged(currentTime());
    });
    display_.start();
    worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
}

PlayerItem::~PlayerItem()
{
    // The worker uses the queue, the lock and the prepared data, so it must have finished before
    // the members are destroyed.
    worker_.request_stop();
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    stopSound();
}

std::shared_ptr<PlayerItem> PlayerItem::original(const QString &movie)
{
    const SourceStreams streams = readStreams(movie);
    RenderPlan plan;
    plan.timeline = EditTimeline({EditSegment(streams.videoStart, streams.videoEnd, 1)});
    return std::make_shared<PlayerItem>(VideoRenderer::prepare(movie, plan));
}

double PlayerItem::currentTime() const
{
    if (!playing_)
        return base_;
    const double wall = wall_.nsecsElapsed() / 1e9;
    if (sink_ && feed_ && !feed_->exhausted()) {
        const QAudioFormat format = sink_->format();
        // Sound still waiting in the sink's buffer has not been heard yet and is taken off: 0.50 s
        // processed with 0.10 s buffered puts the sound at 0.40 s.
        const double buffered = format.durationForBytes(sink_->bufferSize() - sink_->bytesFree()) / 1e6;
        const double sound = std::max(sink_->processedUSecs() / 1e6 - buffered, 0.0);
        // The sound server reports its position a period at a time, and the
        // buffer's fill wobbles; the clock is the wall clock steered toward
        // the sound: snapped when they part (start-up, a stall), nudged otherwise.
        const double error = sound - (wall + clockOffset_);
        clockOffset_ += std::abs(error) > kClockSnap ? error : error * kClockSteer;
    }
    // Once the sound has run out the clock goes on from where it was steered.
    const double elapsed = std::max(wall + clockOffset_, clockLast_);
    // Remembering the last value keeps time from stepping back when steering lowers the offset. A
    // restart of the wall clock therefore needs resetClock() as well, or time would stand still
    // until it caught up.
    clockLast_ = elapsed;
    return std::min(base_ + elapsed, prepared_.duration);
}

void PlayerItem::play()
{
    if (playing_)
        return;
    // Playing from the end rewinds first. As playing_ is still false, seek() only moves the
    // position and the sound is started once, below.
    if (base_ >= prepared_.duration - 1e-9)
        seek(0);
    playing_ = true;
    startSound(base_);
    // Restarted after the sink is opened, so that the time spent on setting it up does not count
    // as playback.
    wall_.restart();
    resetClock();
    reporter_.start();
    emit timeChanged(base_);
}

void PlayerItem::pause()
{
    if (!playing_)
        return;
    // The time must be read while playing_ is still true and the sink still exists; afterwards
    // currentTime() would return only the old base_.
    base_ = currentTime();
    playing_ = false;
    stopSound();
    reporter_.stop();
}

void PlayerItem::seek(double t)
{
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, prepared_.duration);
    base_ = t;
    restartFrom(t);
    if (playing_) {
        stopSound();
        startSound(t);
        wall_.restart();
        resetClock();
    }
}

void PlayerItem::resetClock()
{
    clockOffset_ = 0;
    clockLast_ = 0;
}

void PlayerItem::restartFrom(double t)
{
    {
        std::lock_guard guard(lock_);
        ++generation_;
        queue_.clear();
        // Kept just short of the end because the worker draws only while next_ is below the
        // duration; a seek to the very end still gets a picture this way.
        next_ = std::min(t, std::max(prepared_.duration - 1e-6, 0.0));
        exactNext_ = true;
    }
    frameTime_ = -1;
    wake_.notify_all();
}

void PlayerItem::startSound(double t)
{
    if (!prepared_.source.hasAudio)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(ExportEncoder::sampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    feed_ = std::make_unique<SoundFeed>(prepared_, t);
    feed_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format, this);
    // The duration is in microseconds, so the buffer holds a tenth of a second.
    sink_->setBufferSize(format.bytesForDuration(100000));
    sink_->start(feed_.get());
    // When the sink cannot start, playback continues silently on the wall clock.
    if (sink_->error() != QAudio::NoError)
        stopSound();
}

void PlayerItem::stopSound()
{
    // The sink pulls from the feed through a plain pointer, so it has to be gone before the feed
    // is released.
    if (sink_) {
        sink_->stop();
        delete sink_;
        sink_ = nullptr;
    }
    feed_.reset();
}

void PlayerItem::tick()
{
    const double t = currentTime();
    bool changed = false;
    {
        std::lock_guard guard(lock_);
        if (frameTime_ < 0 && !queue_.empty()) {
            // The first picture after a seek shows at once, playing or not.
            frame_ = std::move(queue_.front().image);
            frameTime_ = queue_.front().time;
            queue_.pop_front();
            changed = true;
        }
        // Takes every picture that is due, so a late tick jumps to the newest of them instead of
        // falling behind.
        while (playing_ && !queue_.empty() && queue_.front().time <= t + 1e-6) {
            frame_ = std::move(queue_.front().image);
            frameTime_ = queue_.front().time;
            queue_.pop_front();
            changed = true;
        }
    }
    if (changed) {
        wake_.notify_all();
        emit frameChanged();
    }
    if (playing_ && t >= prepared_.duration - 1e-6) {
        pause();
        // pause() stores the clock's reading, which may lie slightly before the end. Setting the
        // exact duration afterwards lets the next play() recognise the end and rewind.
        base_ = prepared_.duration;
        emit timeChanged(base_);
        emit ended();
    }
}

void PlayerItem::work(std::stop_token stop)
{
    try {
        VideoFrameReader reader(prepared_.movie);
        FrameScaler scaler;
        for (;;) {
            uint64_t generation = 0;
            double t = 0;
            {
                std::unique_lock guard(lock_);
                if (!wake_.wait(guard, stop, [this] {
                        return queue_.size() < framesAhead && next_ < prepared_.duration;
                    }))
                    return;
                generation = generation_;
                t = next_;
            }
            // Decoding and drawing run without the lock, so that ticks and seeks do not have to
            // wait for them.
            QImage image = VideoRenderer::draw(reader.frameAt(prepared_.sourceTime(t)), t, prepared_.plan,
                                               prepared_.renderSize, *prepared_.overlays, scaler);
            std::lock_guard guard(lock_);
            if (generation != generation_)
                continue;
            queue_.push_back({t, std::move(image)});
            // Moves on to the next point of the frame grid, even from a seek between two points:
            // at 30 frames a second, 0.05 s gives floor(1.5) + 1 = 2, or 0.0667 s. The small
            // addition keeps a grid time that rounds slightly low from being drawn twice.
            next_ = (std::floor(t * VideoRenderer::framesPerSecond + 1e-6) + 1) / VideoRenderer::framesPerSecond;
            exactNext_ = false;
        }
    } catch (const std::exception &) {
        // A movie that stops decoding shows its last picture.
    }
}

MoviePlayer::MoviePlayer(QWidget *parent) : QWidget(parent)
{
    // Tells Qt that the widget covers all its pixels itself; the black fill in paintEvent() keeps
    // that promise, also when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MoviePlayer::setItem(std::shared_ptr<PlayerItem> item)
{
    // The old item is shared and may live on elsewhere, so its link is cut before it is replaced;
    // otherwise it would go on causing repaints here.
    disconnect(connection_);
    item_ = std::move(item);
    if (item_)
        connection_ = connect(item_.get(), &PlayerItem::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

void MoviePlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!item_ || item_->currentFrame().isNull())
        return;
    const QImage &frame = item_->currentFrame();
    // A 1920 × 1080 frame in a 1000 × 1000 widget is fitted to 1000 × 562 and placed 219 pixels
    // from the top.
    QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

namespace VideoRenderer {
std::shared_ptr<PlayerItem> playerItem(const QString &movie, const RenderPlan &plan)
{
    return std::make_shared<PlayerItem>(prepare(movie, plan));
}
} // namespace VideoRenderer

} // namespace qs
