/*
 * Registers the states gallery, built on the context's model and store, and the design-system
 * sheet, which ignores the context.
 */
#include "ui/screenshots/catalogue_areas.h"
#include "ui/screenshots/design_system_sheet.h"
#include "ui/screenshots/sample_context.h"

#include "ui/views/states_gallery.h"

namespace qs {

ScreenBuilders overviewScreens()
{
    return {
        {QStringLiteral("09-states-1-gallery"),
         [](SampleContext &context) -> QWidget * {
             auto *gallery = new StatesGalleryView(context.model(), &context.store());
             // Keeps a scroll bar out of the view, even when the content is taller than the
             // widget.
             gallery->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             return gallery;
         }},
        {QStringLiteral("00-design-system"), [](SampleContext &) -> QWidget * { return new DesignSystemSheet; }},
    };
}

} // namespace qs
