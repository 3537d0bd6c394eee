#pragma once

#include "ui/lecture/playback.h"

namespace qs {

// Prepares the edited video with the renderer on the thread pool; the
// PlayerItem is made from it on the GUI thread (ItemPlayer::install).
class RendererItemBuilder final : public PlaybackItemBuilder {
public:
    QFuture<Result> build(const QString &movie, const RenderPlan &plan) override;
};

} // namespace qs
