#include "ui/screenshots/catalogue_areas.h"

namespace qs {

// The main window and its library pages ("04-library-*", "09-states-2/3").
// An entry without a builder here fails with its FAILED line.
ScreenBuilders libraryScreens()
{
    return {};
}

} // namespace qs
