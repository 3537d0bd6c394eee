#include "ui/screenshots/catalogue_areas.h"

namespace qs {

// The class views shown by the main window ("05-processing-*", "06-detail-*", "09-states-5/6/7").
// An entry without a builder here fails with its FAILED line.
ScreenBuilders lectureScreens()
{
    return {};
}

} // namespace qs
