#include "ui/screenshots/catalogue_areas.h"

namespace qs {

// The menu-bar panel ("02-menubar-*") and the recording overlays ("03-recording-*").
// An entry without a builder here fails with its FAILED line.
ScreenBuilders recordingScreens()
{
    return {};
}

} // namespace qs
