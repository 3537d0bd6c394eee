#include "ui/screenshots/catalogue_areas.h"

namespace qs {

// Onboarding ("01-onboarding-*") and the settings window ("07-settings-*").
// An entry without a builder here fails with its FAILED line.
ScreenBuilders settingsScreens()
{
    return {};
}

} // namespace qs
