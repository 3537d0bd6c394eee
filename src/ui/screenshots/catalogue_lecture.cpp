#include "ui/screenshots/catalogue_areas.h"

namespace qs {

// The class views, as the main window shows them for the open lecture
// ("05-processing-*", "06-detail-*", "09-states-5/6/7").
ScreenBuilders lectureScreens()
{
    ScreenBuilders builders;
    for (const char *name : {"05-processing-1-in-progress", "05-processing-2-failed", "06-detail-1-notes",
                             "06-detail-2-reels", "06-detail-3-full-video", "06-detail-4-reels-hindi",
                             "06-detail-5-video-hindi", "09-states-5-no-writing", "09-states-6-very-short",
                             "09-states-7-offline-processing"})
        builders.emplace(QString::fromLatin1(name), mainWindowScreen);
    return builders;
}

} // namespace qs
