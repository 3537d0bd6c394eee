/*
 * Builds five widget pages that lay the small interactive controls side by side in chosen states:
 * pills, progress displays, switches and fields, the record button, and tabs, menus and setting
 * rows. Each builder creates a SheetPage, adds its sections and rows from top to bottom, and
 * returns the page as a QWidget that the caller owns. The states come from literals written in the
 * builders, not from app data. The static registrations at the end tie a key and a description to
 * each builder function, which is passed uncalled.
 */
#include "sheet.h"

#include "ui/kit/ink_switch.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/ink_toggle.h"
#include "ui/kit/level_meter_view.h"
#include "ui/kit/progress_steps.h"
#include "ui/kit/record_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/views/pill_menu.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"
#include "ui/views/underline_tabs.h"

#include <QMenu>
#include <QVBoxLayout>

namespace qsdev {
namespace {

using namespace qs;

// Order and count matter to the callers: pillsSheet selects indexes 0 to 3, and
// sharedControlsSheet picks index 2, which is 2×. Only the label is given, so the other Option
// members keep their defaults.
std::vector<SegmentedPills::Option> speedOptions()
{
    return {{QStringLiteral("1×")}, {QStringLiteral("1.5×")}, {QStringLiteral("2×")}, {QStringLiteral("3×")}};
}

std::unique_ptr<QWidget> pillsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Segmented pills"), 1200);
    // The body runs twice, regular first and then compact, so both variants show the same rows. A
    // row added inside this loop appears under both headings.
    for (bool compact : {false, true}) {
        page->addSection(compact ? QStringLiteral("Compact") : QStringLiteral("Regular"));
        QList<QWidget *> row;
        // The bound has to equal the number of entries in speedOptions(). A fifth speed would get
        // no selected sample of its own unless the 4 is raised too.
        for (int selected = 0; selected < 4; ++selected)
            row << new SegmentedPills(speedOptions(), selected, compact);
        page->addRow(QStringLiteral("each selection"), row, 16);
        // std::nullopt means that no option is selected, which is not the same as index 0. The
        // second control has one option, so its first segment is also its last.
        page->addRow(QStringLiteral("no match, one option"),
                     {new SegmentedPills(speedOptions(), std::nullopt, compact),
                      new SegmentedPills({{QStringLiteral("Only option")}}, 0, compact)});
        // Local copies give the lambdas something to capture by value. The getter then returns
        // that same script on each call and the setter drops its argument, so a click cannot
        // change what the getter reports.
        auto hinglish = CaptionScript::hinglish;
        auto hindi = CaptionScript::hindi;
        // Index 1 selects the middle option, दोनों. The two Devanagari options also fill in a
        // Latin-script name and a true flag, while English leaves both at their defaults, so one
        // control mixes both kinds of option.
        page->addRow(QStringLiteral("scripts, Devanagari"),
                     {new ScriptToggle([hinglish] { return hinglish; }, [](const CaptionScript &) {}, compact),
                      new ScriptToggle([hindi] { return hindi; }, [](const CaptionScript &) {}, compact),
                      new SegmentedPills({{QStringLiteral("हिंदी"), QStringLiteral("Hindi"), true},
                                          {QStringLiteral("दोनों"), QStringLiteral("Both"), true},
                                          {QStringLiteral("English")}},
                                         1, compact)});
    }
    return page;
}

std::unique_ptr<QWidget> progressSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Progress"), 1000);
    page->addSection(QStringLiteral("Thin progress bar"));
    // Covers both ends of the range and a value between them. arg() formats a double in its short
    // form, so the captions read 0, 0.42 and 1, without trailing zeros.
    for (double value : {0.0, 0.42, 1.0})
        page->addWide(QStringLiteral("%1").arg(value), new ThinProgressBar(value, Palette::accent(), 4), 400);
    page->addWide(QStringLiteral("5 high, success"), new ThinProgressBar(0.7, Palette::success(), 5), 400);
    // The bar is 8 high but gets a width of only 6, the case where any drawing that assumes width
    // is at least height would show.
    page->addWide(QStringLiteral("narrower than high"), new ThinProgressBar(0.5, Palette::accent(), 8), 6);
    page->addSection(QStringLiteral("Progress steps"));
    using S = ProgressSteps::StepState;
    // Five steps cover four states: pending comes twice, once without a detail line and once with
    // one in Devanagari. The step numbers are passed explicitly, so keep them in sequence when
    // inserting a step.
    page->addWide(QStringLiteral("every state"),
                  new ProgressSteps({{1, QStringLiteral("Transcribing the class"), std::nullopt, S::done},
                                     {2, QStringLiteral("Finding the board"), QStringLiteral("42 pictures so far"), S::active},
                                     {3, QStringLiteral("Writing notes"), QStringLiteral("Couldn't reach the notes server. "
                                                                                          "Basic notes were made instead."),
                                      S::failed},
                                     {4, QStringLiteral("Cutting reels"), std::nullopt, S::pending},
                                     {5, QStringLiteral("नोट्स तैयार करना"), QStringLiteral("हिंदी विवरण"), S::pending}}),
                  520);
    // With a single step there is no neighbour before or after it, so this shows the layout
    // without anything between steps.
    page->addWide(QStringLiteral("one step"),
                  new ProgressSteps({{1, QStringLiteral("Loading the model"), std::nullopt, S::active}}), 520);
    return page;
}

std::unique_ptr<QWidget> inkControlsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Ink controls"), 1000);
    page->addSection(QStringLiteral("Switches"));
    page->addRow(QStringLiteral("switch off, on"),
                 {new InkSwitch(false, QStringLiteral("Webcam")), new InkSwitch(true, QStringLiteral("Webcam")),
                  disabled(new InkSwitch(true, QStringLiteral("Webcam")))});
    // One caption stands for three rows. The next two calls pass an empty label, so they read as a
    // continuation of this one.
    page->addWide(QStringLiteral("toggle rows"), new InkToggle(QStringLiteral("Burn in captions"), true), 420);
    page->addWide(QString(), new InkToggle(QStringLiteral("Cut filler words and long pauses"), false), 420);
    page->addWide(QString(), new InkToggle(QStringLiteral("कैप्शन जलाएँ"), true), 420);
    page->addSection(QStringLiteral("Text fields"));
    auto *empty = new InkTextField;
    empty->setPlaceholderText(QStringLiteral("Title of the class"));
    page->addWide(QStringLiteral("empty"), empty, 420);
    page->addWide(QStringLiteral("filled"), new InkTextField(QStringLiteral("Trigonometry, Class 10")), 420);
    auto *focused = new InkTextField(QStringLiteral("त्रिकोणमिति के अनुपात — focused"));
    page->addWide(QStringLiteral("focused, Devanagari"), focused, 420);
    // Focus is requested after the field has been handed to the page, because Qt records the focus
    // of a widget that is not yet visible along its parent chain. A window has one focus widget,
    // so a later setFocus() on this page would take it away from here.
    focused->setFocus();
    // The scale is set on a plain holder and the field is put inside it, so the sample shows a
    // field under a scaled ancestor rather than one scaled directly.
    auto *scaled = new QWidget;
    setTypeScale(scaled, 1.5);
    auto *scaledLayout = new QVBoxLayout(scaled);
    // Without this the layout's default margins would add to the holder's height and hide whether
    // the field itself stays 36 high.
    scaledLayout->setContentsMargins(0, 0, 0, 0);
    scaledLayout->addWidget(new InkTextField(QStringLiteral("Type scale 1.5 keeps 36 high")));
    page->addWide(QStringLiteral("type scale 1.5"), scaled, 420);
    page->addSection(QStringLiteral("Level meter"));
    page->addRow(QStringLiteral("0, 0.1, 0.5, 0.95, 1"),
                 {new LevelMeterView(0), new LevelMeterView(0.1), new LevelMeterView(0.5), new LevelMeterView(0.95), new LevelMeterView(1)},
                 24);
    // The second argument is the number of bars. Zero is the edge case: there is a level to show
    // and nothing to show it with.
    page->addRow(QStringLiteral("20 bars, 0 bars"), {new LevelMeterView(0.7, 20), new LevelMeterView(0.7, 0)}, 24);
    return page;
}

std::unique_ptr<QWidget> recordButtonSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Record button"), 1000);
    for (double d : {56.0, 72.0, 88.0})
        page->addRow(QStringLiteral("%1: idle, recording").arg(d), {new RecordButton(false, d), new RecordButton(true, d)});
    auto *hovered = new RecordButton(false, 72);
    hover(hovered);
    auto *hoveredRecording = new RecordButton(true, 72);
    hover(hoveredRecording);
    page->addRow(QStringLiteral("hovered"), {hovered, hoveredRecording});
    page->addRow(QStringLiteral("disabled"), {disabled(new RecordButton(false, 72)), disabled(new RecordButton(true, 72))});
    // The button is held in a unique_ptr because ReduceMotionCell takes ownership of it. hover()
    // must run before the std::move below, after which this pointer is null.
    auto reduced = std::make_unique<RecordButton>(false, 72);
    hover(reduced.get());
    page->addRow(QStringLiteral("reduce motion, hovered"),
                 {new ReduceMotionCell(std::move(reduced)), new ReduceMotionCell(std::make_unique<RecordButton>(true, 72))});
    return page;
}

std::unique_ptr<QWidget> sharedControlsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Shared controls"), 1000);
    page->addSection(QStringLiteral("Underline tabs"));
    // Shared by the four tab bars below, whose selections are indexes 0 to 2 and no selection.
    // Video carries no badge, so tabs with and without one stand next to each other.
    const std::vector<UnderlineTabs::Item> items{{QStringLiteral("Notes"), QStringLiteral("Basic")},
                                                 {QStringLiteral("Reels"), QStringLiteral("3")},
                                                 {QStringLiteral("Video"), std::nullopt}};
    page->addRow(QStringLiteral("each tab, badges"), {new UnderlineTabs(items, 0), new UnderlineTabs(items, 1)}, 48);
    page->addRow(QStringLiteral("last, no match"), {new UnderlineTabs(items, 2), new UnderlineTabs(items, std::nullopt)},
                 48);
    page->addSection(QStringLiteral("Menus"));
    // One menu serves all five menu controls on this page, so an action added here shows up in
    // each of them. Its parent is the page rather than one of the controls, so it lives as long as
    // the page and is deleted with it.
    auto *menu = new QMenu(page.get());
    menu->addAction(QStringLiteral("Built-in display"));
    menu->addAction(QStringLiteral("Projector"));
    page->addRow(QStringLiteral("hug"),
                 {new PillMenu(QStringLiteral("Built-in display"), Symbol::display, false, menu),
                  new PillMenu(QStringLiteral("No symbol"), std::nullopt, false, menu),
                  new PillMenu(QStringLiteral("माइक्रोफ़ोन"), Symbol::mic, false, menu),
                  new CardMenu(QStringLiteral("More"), menu)});
    page->addWide(QStringLiteral("fill"), new PillMenu(QStringLiteral("USB microphone"), Symbol::mic, true, menu), 420);
    page->addSection(QStringLiteral("Setting rows"));
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    // With no spacing and no margins, RowDivider is the only thing the column puts between setting
    // rows; other gaps come from the rows themselves.
    column->setSpacing(0);
    column->addWidget(new SettingRow(QStringLiteral("Countdown"), std::nullopt, new InkSwitch(true, QStringLiteral("Countdown"))));
    column->addWidget(new RowDivider);
    // Pairs a detail text long enough to wrap, ending in Devanagari, with a wide trailing control.
    // Index 2 selects 2× in the compact pills.
    column->addWidget(new SettingRow(
        QStringLiteral("Speed up silent writing"),
        QStringLiteral("Parts of the class where you write without speaking play faster in the edited video and the "
                       "reels, so students spend their time on what you explain. हिंदी विवरण भी।"),
        new SegmentedPills(speedOptions(), 2, true)));
    column->addWidget(new RowDivider);
    column->addWidget(new SettingRow(QStringLiteral("Library folder"), QStringLiteral("~/Videos/Quillstead"),
                                     new SecondaryButton(QStringLiteral("Choose…"), std::nullopt, ControlSize::small)));
    page->addWide(QStringLiteral("title, long detail, divider"), rows, 620);
    return page;
}

// These objects are constructed during static initialisation, when no QApplication can be counted
// on and a QWidget must not be created. That is why the builder function is passed instead of a
// page. Within this file they are constructed in the order written; the order relative to other
// source files is unspecified.
SheetRegistration pills{{QStringLiteral("pills"), QStringLiteral("segmented pills and the caption-script toggle"),
                         pillsSheet}};
SheetRegistration progress{{QStringLiteral("progress"), QStringLiteral("thin progress bars and progress steps"),
                            progressSheet}};
SheetRegistration inkControls{{QStringLiteral("ink-controls"),
                               QStringLiteral("switches, toggle rows, text fields and level meters"), inkControlsSheet}};
SheetRegistration recordButton{{QStringLiteral("record-button"), QStringLiteral("the record button in its states"),
                                recordButtonSheet}};
SheetRegistration sharedControls{{QStringLiteral("shared-controls"),
                                  QStringLiteral("underline tabs, pill and card menus, setting rows"),
                                  sharedControlsSheet}};

} // namespace
} // namespace qsdev
