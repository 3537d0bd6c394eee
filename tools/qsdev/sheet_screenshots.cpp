/*
 * Offers two sheets of artwork: the design-system sheet, returned as it is at a fixed width, and
 * the application icon at five sizes on an ordinary page. Neither uses an app model, so no
 * teardown order matters here.
 */
#include "sheet.h"

#include "ui/screenshots/app_icon.h"
#include "ui/screenshots/design_system_sheet.h"

namespace qsdev {
namespace {

std::unique_ptr<QWidget> designSystemSheet()
{
    auto sheet = std::make_unique<qs::DesignSystemSheet>();
    sheet->setFixedWidth(1100);
    return sheet;
}

std::unique_ptr<QWidget> appIconSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Application icon"), 1200);
    page->addSection(QStringLiteral("Sizes"));
    QList<QWidget *> icons;
    // Each size is a separate widget drawn at that size, not one picture scaled.
    for (int side : {16, 32, 64, 128, 256}) {
        auto *icon = new qs::AppIconArtwork;
        icon->setFixedSize(side, side);
        icons.append(icon);
    }
    page->addRow(QStringLiteral("16 to 256 points"), icons);
    return page;
}

SheetRegistration design{{QStringLiteral("design-system"), QStringLiteral("the design-system sheet of the screenshots"),
                          designSystemSheet}};
SheetRegistration icon{{QStringLiteral("app-icon"), QStringLiteral("the application icon at its sizes"), appIconSheet}};

} // namespace
} // namespace qsdev
