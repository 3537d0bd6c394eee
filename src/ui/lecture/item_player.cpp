/*
 * Holds at most one playable item and a playing flag that outlives it. Showing, installing and
 * clearing all end in replace, which hands the flag on to the new item.
 */
#include "ui/lecture/item_player.h"

namespace qs {

ItemPlayer::ItemPlayer(QObject *parent) : QObject(parent) {}

ItemPlayer::~ItemPlayer() = default;

void ItemPlayer::showMovie(const QString &movie)
{
    // Stays null if reading throws, so replace still removes the previous item.
    std::shared_ptr<PlayerItem> item;
    try {
        item = PlayerItem::original(movie);
    } catch (const std::exception &) {
        // A movie that cannot be read shows nothing.
    }
    replace(std::move(item));
}

void ItemPlayer::install(VideoRenderer::Prepared prepared)
{
    replace(std::make_shared<PlayerItem>(std::move(prepared)));
}

void ItemPlayer::clear() { replace(nullptr); }

double ItemPlayer::currentTime() const { return item_ ? item_->currentTime() : 0; }

void ItemPlayer::play()
{
    playing_ = true;
    if (item_)
        item_->play();
}

void ItemPlayer::pause()
{
    playing_ = false;
    if (item_)
        item_->pause();
}

// Without an item the seek is dropped, not kept for the next one.
void ItemPlayer::seek(double t)
{
    if (item_)
        item_->seek(t);
}

void ItemPlayer::replace(std::shared_ptr<PlayerItem> item)
{
    if (item_) {
        // Others may still share the old item; its late end must not stop the new one.
        disconnect(item_.get(), nullptr, this, nullptr);
        item_->pause();
    }
    item_ = std::move(item);
    if (item_) {
        // An item stops at its end, and so does the player.
        connect(item_.get(), &PlayerItem::ended, this, [this] { playing_ = false; });
        if (playing_)
            item_->play();
    }
    emit itemChanged();
}

} // namespace qs
