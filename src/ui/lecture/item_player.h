#pragma once

#include "reels/movie_player.h"
#include "ui/lecture/playback.h"

#include <QObject>

#include <memory>

namespace qs {

// The player of the running application: PlayerItems made on the GUI thread.
// A MoviePlayer shows item() and follows itemChanged().
class ItemPlayer final : public QObject, public PlaybackPlayer {
    Q_OBJECT
public:
    explicit ItemPlayer(QObject *parent = nullptr);
    ~ItemPlayer() override;

    // The item on screen; null for none (also when the movie could not be read).
    const std::shared_ptr<PlayerItem> &item() const { return item_; }

    void showMovie(const QString &movie) override;
    void install(VideoRenderer::Prepared prepared) override;
    void clear() override;

    bool isPlaying() const override { return playing_; }
    double currentTime() const override;
    void play() override;
    void pause() override;
    void seek(double t) override;

signals:
    void itemChanged();

private:
    void replace(std::shared_ptr<PlayerItem> item);

    std::shared_ptr<PlayerItem> item_;
    // Playing is the player's, not the item's: a new item plays on.
    bool playing_ = false;
};

} // namespace qs
