/*
 * Builds the main window over a sample context and registers it for the library screens. The six
 * names share one builder, so what sets them apart is the library and set-up that their catalogue
 * rows apply beforehand.
 */
#include "ui/screenshots/catalogue_areas.h"
#include "ui/screenshots/sample_context.h"

#include "ui/library/main_window_view.h"

namespace qs {

QWidget *mainWindowScreen(SampleContext &context)
{
    return new MainWindowView(context.model(), context.store(), context.scheduler());
}

// The main window and its library pages ("04-library-*", "09-states-2/3").
ScreenBuilders libraryScreens()
{
    ScreenBuilders builders;
    for (const char *name : {"04-library-1-grid", "04-library-2-empty", "04-library-3-notes-index",
                             "04-library-4-reels-index", "09-states-2-library-banners",
                             "09-states-3-permission-missing"})
        builders.emplace(QString::fromLatin1(name), mainWindowScreen);
    return builders;
}

} // namespace qs
