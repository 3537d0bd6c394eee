#pragma once

#include "reels/camera_path.h"
#include "reels/caption_track.h"
#include "reels/edit_timeline.h"
#include "reels/pointer_path.h"

#include <QSize>
#include <QString>

#include <optional>

namespace qs {

// A complete description of one edited video: which stretches play how fast, the
// output size, the camera, the drawn pointer, the burnt-in captions and the title card.
struct RenderPlan {
    // The pixel size of every reel.
    static constexpr QSize reelSize{1080, 1920};

    EditTimeline timeline;
    std::optional<QSize> size;          // none: the source movie's size
    CameraPath camera = CameraPath::whole();
    std::optional<PointerPath> pointer; // none: no pointer is drawn
    std::optional<CaptionTrack> captions; // none: no captions are burnt in
    double captionScale = 1;            // multiplier of the caption text size
    std::optional<QString> title;       // the title card of a reel

    bool operator==(const RenderPlan &) const = default;
};

} // namespace qs
