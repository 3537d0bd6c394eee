#include "sheet.h"

#include "ui/lecture/back_button.h"
#include "ui/views/scrubber.h"

namespace qsdev {
namespace {

using namespace qs;

Scrubber *scrubber(double duration, double position, QList<double> chapters)
{
    auto *s = new Scrubber;
    s->setDuration(duration);
    s->setPosition(position);
    s->setChapters(std::move(chapters));
    return s;
}

std::unique_ptr<QWidget> scrubberSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Scrubber"), 900);
    page->addSection(QStringLiteral("Positions"));
    const QList<double> chapters{0, 540, 1300, 2100, 3000};
    page->addWide(QStringLiteral("at the start"), scrubber(3600, 0, chapters), 480);
    page->addWide(QStringLiteral("16:52 of 1:00:00"), scrubber(3600, 1012, chapters), 480);
    page->addWide(QStringLiteral("at the end"), scrubber(3600, 3600, chapters), 480);
    page->addWide(QStringLiteral("past the end"), scrubber(600, 900, {}), 480);
    page->addSection(QStringLiteral("Edges"));
    page->addWide(QStringLiteral("no chapters"), scrubber(3600, 1800, {}), 480);
    page->addWide(QStringLiteral("duration 0"), scrubber(0, 30, {0, 10}), 480);
    page->addWide(QStringLiteral("narrow"), scrubber(3600, 1800, chapters), 60);
    return page;
}

std::unique_ptr<QWidget> backButtonSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Back button"), 900);
    auto *pressed = new BackButton(QStringLiteral("Library"), [] {});
    press(pressed);
    page->addRow(QStringLiteral("titles"),
                 {new BackButton(QStringLiteral("Library"), [] {}),
                  new BackButton(QStringLiteral("कक्षाएँ"), [] {}),
                  new BackButton(QStringLiteral("Recursion and the call stack, a long title"), [] {})});
    page->addRow(QStringLiteral("pressed, disabled"),
                 {pressed, disabled(new BackButton(QStringLiteral("Library"), [] {}))});
    return page;
}

SheetRegistration scrubberRegistration{
    {QStringLiteral("scrubber"), QStringLiteral("the position slider with chapter marks"), scrubberSheet}};
SheetRegistration backButtonRegistration{
    {QStringLiteral("back-button"), QStringLiteral("the capsule back link"), backButtonSheet}};

} // namespace
} // namespace qsdev
