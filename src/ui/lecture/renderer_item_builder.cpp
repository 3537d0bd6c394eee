/*
 * Prepares playback on a pool thread with its own copies of movie and plan; a std::exception
 * thrown there becomes an empty result.
 */
#include "ui/lecture/renderer_item_builder.h"

#include <QtConcurrent/QtConcurrentRun>

namespace qs {

QFuture<PlaybackItemBuilder::Result> RendererItemBuilder::build(const QString &movie, const RenderPlan &plan)
{
    return QtConcurrent::run([movie, plan]() -> Result {
        try {
            return VideoRenderer::prepare(movie, plan);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    });
}

} // namespace qs
