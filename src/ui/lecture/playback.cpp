/*
 * Switches one player between an unedited movie and an edited render built asynchronously, and
 * keeps a source clock and an edit clock in step with it. show() starts a build and installs the
 * result from a watcher callback; showOriginal() and stop() act at once. All three raise
 * generation_, which is how a late build learns that it is out of date. A repeating tick, started
 * on the first show and cancelled by stop() or the destructor, copies the player's time into both
 * clocks.
 */
#include "ui/lecture/playback.h"

#include <QFutureWatcher>

namespace qs {

Playback::Playback(Scheduler &scheduler, std::unique_ptr<PlaybackPlayer> player,
                   std::unique_ptr<PlaybackItemBuilder> builder, QObject *parent)
    : QObject(parent), scheduler_(scheduler), player_(std::move(player)), builder_(std::move(builder))
{
}

Playback::~Playback()
{
    if (tick_)
        scheduler_.cancel(*tick_);
}

void Playback::setTime(double time)
{
    if (time_ == time)
        return;
    time_ = time;
    emit timeChanged(time_);
}

void Playback::setEditTime(double editTime)
{
    if (editTime_ == editTime)
        return;
    editTime_ = editTime;
    emit editTimeChanged(editTime_);
}

void Playback::show(const QString &movie, const RenderPlan &plan, bool autoplay)
{
    const std::uint64_t token = ++generation_;
    const double at = time_;
    // Has to be read before the pause below, after which isPlaying() no longer tells whether the
    // user was watching.
    const bool resume = autoplay || player_->isPlaying();
    // With this cleared, a showOriginal() for the same movie during the build loads it again
    // instead of returning early.
    original_.reset();
    // The previous item stays on screen, paused, while the new one is built.
    player_->pause();
    watch();

    using Watcher = QFutureWatcher<PlaybackItemBuilder::Result>;
    auto *watcher = new Watcher(this);
    connect(watcher, &Watcher::finished, this, [this, watcher, token, at, resume, autoplay, timeline = plan.timeline] {
        watcher->deleteLater();
        const QFuture<PlaybackItemBuilder::Result> future = watcher->future();
        // result() needs a result to be there, and a token behind generation_ means a later
        // request has taken over.
        if (future.isCanceled() || future.resultCount() == 0 || token != generation_)
            return;
        PlaybackItemBuilder::Result built;
        try {
            built = future.result();
        } catch (...) {
            return;
        }
        if (!built)
            return;
        // Set before itemChanged goes out, so listeners that ask for timeline() get the one that
        // belongs to the new item.
        timeline_ = timeline;
        player_->install(std::move(*built));
        emit itemChanged();
        if (autoplay) {
            player_->seek(0);
            player_->play();
            return;
        }
        player_->seek(timeline_->outputTime(at));
        if (resume)
            player_->play();
    });
    watcher->setFuture(builder_->build(movie, plan));
}

void Playback::showOriginal(const QString &movie)
{
    // Raised even when nothing changes below, so a build under way is dropped.
    ++generation_;
    if (original_ == movie)
        return;
    original_ = movie;
    const double at = time_;
    timeline_.reset();
    watch();
    player_->showMovie(movie);
    if (at > 0)
        player_->seek(at);
    emit itemChanged();
}

void Playback::stop()
{
    ++generation_;
    player_->pause();
    if (tick_) {
        scheduler_.cancel(*tick_);
        tick_.reset();
    }
    timeline_.reset();
    original_.reset();
    setTime(0);
    setEditTime(0);
    player_->clear();
    emit itemChanged();
}

void Playback::jump(double source)
{
    setTime(source);
    player_->seek(timeline_ ? timeline_->outputTime(source) : source);
    player_->play();
}

void Playback::watch()
{
    if (!tick_)
        tick_ = scheduler_.every(this, tickInterval, [this] { tick(); });
}

void Playback::tick()
{
    const double t = player_->currentTime();
    setEditTime(t);
    setTime(timeline_ ? timeline_->sourceTime(t) : t);
}

} // namespace qs
