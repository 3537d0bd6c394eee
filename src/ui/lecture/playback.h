#pragma once

#include "reels/edit_timeline.h"
#include "reels/render_plan.h"
#include "reels/video_composition.h"
#include "ui/kit/scheduler.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qs {

// The player a Playback drives: one item at a time, times in seconds of that
// item. Replacing the item keeps playing or paused as it was.
class PlaybackPlayer {
public:
    virtual ~PlaybackPlayer() = default;

    // The movie file itself, unedited, in place of the current item.
    virtual void showMovie(const QString &movie) = 0;
    // A built edited video in place of the current item.
    virtual void install(VideoRenderer::Prepared prepared) = 0;
    // No item.
    virtual void clear() = 0;

    virtual bool isPlaying() const = 0;
    virtual double currentTime() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Exact: the next picture is the one of t itself.
    virtual void seek(double t) = 0;
};

// Builds an edited video of a movie off the GUI thread; none: the build failed.
class PlaybackItemBuilder {
public:
    using Result = std::optional<VideoRenderer::Prepared>;

    virtual ~PlaybackItemBuilder() = default;
    virtual QFuture<Result> build(const QString &movie, const RenderPlan &plan) = 0;
};

// The player model of a class view: shows the unedited movie or an edited
// render of it and publishes two clocks, time in source seconds and editTime in
// seconds of the item playing. Requests are numbered; a build that finishes
// after a newer request is dropped. GUI thread only.
class Playback : public QObject {
    Q_OBJECT
public:
    // Ticks of the clocks, in milliseconds.
    static constexpr int tickInterval = 200;

    // The scheduler must outlive the playback.
    Playback(Scheduler &scheduler, std::unique_ptr<PlaybackPlayer> player,
             std::unique_ptr<PlaybackItemBuilder> builder, QObject *parent = nullptr);
    ~Playback() override;
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    PlaybackPlayer &player() { return *player_; }

    double time() const { return time_; }
    double editTime() const { return editTime_; }
    // A view may move the source clock itself (the player stays where it is).
    void setTime(double time);

    // The timeline of the edited item on screen; none while the movie itself or nothing is shown.
    const std::optional<EditTimeline> &timeline() const { return timeline_; }
    // The movie shown unedited; none while an edited item or nothing is shown.
    const std::optional<QString> &original() const { return original_; }

    // Builds the edited video of movie for plan and shows it when it is ready:
    // from its start with autoplay, else at the current moment of the class,
    // playing on if the player plays now. A failed build changes nothing.
    void show(const QString &movie, const RenderPlan &plan, bool autoplay);
    // Shows the movie itself at the current moment of the class; the movie
    // already shown is not reloaded.
    void showOriginal(const QString &movie);
    // Pauses, removes the item and the tick, and sets both clocks to 0.
    void stop();
    // Moves the player to a moment of the class, in source seconds, and plays.
    void jump(double source);

signals:
    void timeChanged(double time);
    void editTimeChanged(double editTime);
    // The player got another item, or none.
    void itemChanged();

private:
    void watch();
    void tick();
    void setEditTime(double editTime);

    Scheduler &scheduler_;
    std::unique_ptr<PlaybackPlayer> player_;
    std::unique_ptr<PlaybackItemBuilder> builder_;
    double time_ = 0;
    double editTime_ = 0;
    std::optional<Scheduler::TaskId> tick_;
    std::optional<EditTimeline> timeline_;
    std::optional<QString> original_;
    std::uint64_t generation_ = 0;
};

} // namespace qs
