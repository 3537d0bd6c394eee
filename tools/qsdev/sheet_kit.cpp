/*
 * Builds the widget pages for buttons, chips, containers, messages, permission rows and the symbol
 * set, and registers a builder for each. Each builder fills a SheetPage with literal samples and
 * returns it to the caller, which then owns it. The button samples pass through inState(), which
 * puts a new widget into one of four states and returns it so that rows can be assembled in nested
 * loops. Many sections end with the hard cases: long titles, Devanagari, empty text and narrow
 * widths. Symbols are the exception to the row pattern, since a custom widget paints them all in
 * one grid.
 */
#include "sheet.h"

#include "ui/kit/banner.h"
#include "ui/kit/card.h"
#include "ui/kit/chip.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/headline_with_mark.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/link_button.h"
#include "ui/kit/permission_row.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/status_chip.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

namespace qsdev {
namespace {

using namespace qs;

// Sample text shared by several sheets to show glyph shaping, font fallback and the marks above
// and below the letters. Some samples append it to English text to get both scripts in one
// paragraph.
const QString kDevanagari = QStringLiteral("त्रिकोणमिति के अनुपात");
const QString kLong = QStringLiteral("Export the full class with captions, notes and every kept reel");

// Being a scoped enum matters here: plain enumerators called hover and disabled would collide with
// the helper functions of the same names that inState() calls.
enum class State { normal, hover, pressed, disabled };
// Sets the column order of the button rows. The heading of the primary section spells out the same
// order, so change both together.
constexpr State kStates[] = {State::normal, State::hover, State::pressed, State::disabled};

// Returns the text used as the button's title, so a sample names its own state on the sheet.
QString stateName(State state)
{
    switch (state) {
    case State::normal: return QStringLiteral("normal");
    case State::hover: return QStringLiteral("hover");
    case State::pressed: return QStringLiteral("pressed");
    // Leaves the switch for the final return, which gives the function a return on every path
    // without a default label. Compilers can then still warn when a new enumerator has no case;
    // until it gets one, it would be named "disabled".
    case State::disabled: break;
    }
    return QStringLiteral("disabled");
}

// Follows the same pattern as stateName(), with extraLarge falling through to the last return. The
// sheets call it for small, regular and large only.
QString sizeName(ControlSize size)
{
    switch (size) {
    case ControlSize::mini: return QStringLiteral("mini");
    case ControlSize::small: return QStringLiteral("small");
    case ControlSize::regular: return QStringLiteral("regular");
    case ControlSize::large: return QStringLiteral("large");
    case ControlSize::extraLarge: break;
    }
    return QStringLiteral("extra large");
}

// Applies a state and returns the same pointer with its concrete type, so the call can wrap a new
// expression directly inside row << .... It neither takes ownership nor copies the button.
template <typename Button>
Button *inState(Button *button, State state)
{
    switch (state) {
    case State::normal: break;
    case State::hover: hover(button); break;
    case State::pressed:
        // A press with the pointer happens while it is over the button, so the pressed sample gets
        // the hover state as well.
        hover(button);
        press(button);
        break;
    case State::disabled:
        // Hover is set before disabling, so the sample shows how a disabled button looks when a
        // hover state is already on it, not merely a disabled button at rest.
        hover(button);
        disabled(button);
        break;
    }
    return button;
}

std::unique_ptr<QWidget> buttonsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Buttons"), 1500);
    // The sizes that get full rows of states. Mini and extra large are left out here and appear
    // once each in the reduce motion row.
    constexpr ControlSize sizes[] = {ControlSize::small, ControlSize::regular, ControlSize::large};

    page->addSection(QStringLiteral("Primary: normal, hover, pressed, disabled; then with a symbol"));
    for (ControlSize size : sizes) {
        QList<QWidget *> row;
        // Gives eight buttons a row: four states without a symbol, then the same four with one.
        // The std::optional wrapper is needed because a bare Symbol and std::nullopt have no
        // common type for the conditional operator.
        for (bool symbol : {false, true})
            for (State state : kStates)
                row << inState(new PrimaryButton(stateName(state),
                                                 symbol ? std::optional(Symbol::squareAndArrowUp) : std::nullopt, size),
                               state);
        page->addRow(sizeName(size), row, 14);
    }
    {
        // The state is set through the raw pointer first, because moving the button into the cell
        // empties this unique_ptr.
        auto cell = std::make_unique<PrimaryButton>(QStringLiteral("hover, reduce motion"), std::nullopt);
        hover(cell.get());
        page->addRow(QStringLiteral("reduce motion"),
                     {new ReduceMotionCell(std::move(cell)),
                      new PrimaryButton(QStringLiteral("mini takes regular"), std::nullopt, ControlSize::mini),
                      new PrimaryButton(QStringLiteral("extra large takes regular"), std::nullopt,
                                        ControlSize::extraLarge)});
    }

    // Two tones, three sizes and eight buttons a row make 48 samples. Tone is the outer loop so
    // that each tone gets its own heading.
    for (const auto tone : {SecondaryButton::Tone::normal, SecondaryButton::Tone::danger}) {
        page->addSection(tone == SecondaryButton::Tone::normal ? QStringLiteral("Secondary, normal tone")
                                                               : QStringLiteral("Secondary, danger tone"));
        for (ControlSize size : sizes) {
            QList<QWidget *> row;
            // The symbol follows the tone: trash for danger, docOnDoc for normal. Both halves of
            // the row otherwise go through the same four states.
            for (bool symbol : {false, true})
                for (State state : kStates)
                    row << inState(new SecondaryButton(stateName(state),
                                                       symbol ? std::optional(tone == SecondaryButton::Tone::danger
                                                                                  ? Symbol::trash
                                                                                  : Symbol::docOnDoc)
                                                              : std::nullopt,
                                                       size, tone),
                                   state);
            page->addRow(sizeName(size), row, 14);
        }
    }

    page->addSection(QStringLiteral("Link and icon buttons"));
    {
        QList<QWidget *> row;
        // Link buttons have no size or symbol here, so one row of four is enough; the titles run
        // from "Undo normal" to "Undo disabled".
        for (State state : kStates)
            row << inState(new LinkButton(QStringLiteral("Undo %1").arg(stateName(state))), state);
        page->addRow(QStringLiteral("link"), row, 24);
    }
    // Each row holds eight buttons, first the four states at diameter 32 and then the same four at
    // 44. The border is the outer loop, with the bordered row first.
    for (bool bordered : {true, false}) {
        QList<QWidget *> row;
        for (double diameter : {32.0, 44.0})
            for (State state : kStates)
                row << inState(new IconButton(Symbol::gearshape, QStringLiteral("Settings"), bordered, diameter), state);
        page->addRow(bordered ? QStringLiteral("icon, bordered 32 / 44") : QStringLiteral("icon, borderless 32 / 44"),
                     row);
    }

    page->addSection(QStringLiteral("Long and other-script titles"));
    // Combines the longest title with the large size and a long danger title with the small size,
    // so text growth shows at both ends of the sizes used above.
    page->addRow(QStringLiteral("long"),
                 {new PrimaryButton(kLong, Symbol::squareAndArrowUp, ControlSize::large),
                  new SecondaryButton(QStringLiteral("Delete this class and everything in it"), Symbol::trash,
                                      ControlSize::small, SecondaryButton::Tone::danger)});
    page->addRow(QStringLiteral("Devanagari"),
                 {new PrimaryButton(kDevanagari, Symbol::playFill), new SecondaryButton(kDevanagari),
                  new LinkButton(kDevanagari), new PrimaryButton(kDevanagari, std::nullopt, ControlSize::large)});
    // An empty QString is a valid title here. The first button has nothing to draw inside it and
    // the second has only its symbol.
    page->addRow(QStringLiteral("empty title"), {new PrimaryButton(QString()), new SecondaryButton(QString(), Symbol::xmark)});
    return page;
}

std::unique_ptr<QWidget> chipsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Chips"), 1200);
    page->addSection(QStringLiteral("Tones"));
    for (const auto tone : {Chip::Tone::neutral, Chip::Tone::highlight, Chip::Tone::accent, Chip::Tone::inverted}) {
        // Indexed by the numeric value of the tone, so the names must stand in the order in which
        // Chip::Tone declares its enumerators. Reordering the enum would mislabel the rows, and a
        // tone with a value above 3 would read past the end of the array.
        const QString names[] = {QStringLiteral("neutral"), QStringLiteral("highlight"), QStringLiteral("accent"),
                                 QStringLiteral("inverted")};
        const QString name = names[int(tone)];
        // The optional colours are positional: dot, symbol tint, then border. A sample that sets a
        // later one has to pass std::nullopt for the dot, as the last two chips do.
        page->addRow(name, {new Chip(name, std::nullopt, tone),
                            new Chip(QStringLiteral("with a dot"), std::nullopt, tone, Palette::accent()),
                            new Chip(QStringLiteral("with a symbol"), Symbol::sparkles, tone),
                            new Chip(QStringLiteral("tinted symbol"), Symbol::checkmarkCircleFill, tone, std::nullopt,
                                      Palette::success()),
                            new Chip(QStringLiteral("danger border"), Symbol::exclamationmarkTriangleFill, tone,
                                      std::nullopt, Palette::danger(), Palette::danger())});
    }
    page->addSection(QStringLiteral("Status chips"));
    using Status = StatusChip::Status;
    using Kind = Status::Kind;
    // No argument and 0 are different cases: the first has no percentage at all, the second has
    // one that is zero. 45 and 100 add a middle value and the upper end.
    page->addRow(QStringLiteral("processing"),
                 {new StatusChip(Status::processing()), new StatusChip(Status::processing(0)),
                  new StatusChip(Status::processing(45)), new StatusChip(Status::processing(100))});
    // The counts pick the cases where wording or width can change: none, exactly one, the smallest
    // plural and a two-digit number.
    page->addRow(QStringLiteral("reels"), {new StatusChip(Status::reels(0)), new StatusChip(Status::reels(1)),
                                           new StatusChip(Status::reels(2)), new StatusChip(Status::reels(12))});
    // These kinds carry no number, so they are made through Status::of() instead of a factory with
    // a value.
    page->addRow(QStringLiteral("the others"),
                 {new StatusChip(Status::of(Kind::notesReady)), new StatusChip(Status::of(Kind::videoReady)),
                  new StatusChip(Status::of(Kind::recorded)), new StatusChip(Status::of(Kind::transcript)),
                  new StatusChip(Status::of(Kind::failed)), new StatusChip(Status::of(Kind::basicNotes)),
                  new StatusChip(Status::of(Kind::queued))});
    page->addSection(QStringLiteral("Long, other-script and empty texts"));
    // The chip goes into a row without a set width, so a long text widens it instead of breaking
    // onto a second line.
    page->addRow(QStringLiteral("long stays one line"),
                 {new Chip(QStringLiteral("Recorded from the second display while the projector was on"),
                            Symbol::display, Chip::Tone::neutral)});
    page->addRow(QStringLiteral("Devanagari"), {new Chip(kDevanagari, std::nullopt, Chip::Tone::highlight),
                                                new Chip(QStringLiteral("हिंदी"), Symbol::captionsBubble)});
    page->addRow(QStringLiteral("empty"), {new Chip(QString()), new Chip(QString(), Symbol::clock)});
    return page;
}

// The label has no parent yet, so the caller must place it in a widget that takes it over; here
// that is a Card.
QWidget *paragraph(const QString &text)
{
    return new TextLabel(text, TypeStyle::body, ColorToken::ink);
}

// Puts several widgets into one, for places that accept a single widget, such as the trailing slot
// of SectionHeader. Adding them to the layout makes them children of the row, which deletes them
// with itself. The parameter is a list of plain QWidget pointers, so the headline samples use it
// too.
QWidget *buttonsRow(const QList<QWidget *> &buttons)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // Drops the layout's default margins so that the wrapped widgets line up with their
    // surroundings as a lone button would.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *b : buttons)
        layout->addWidget(b);
    return row;
}

std::unique_ptr<QWidget> containersSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Containers"), 1200);
    page->addSection(QStringLiteral("Cards"));
    {
        // The two flags after the padding are elevated and interactive. This card and the next
        // differ only in the first flag and both are hovered, so the pair shows that the lift
        // depends on elevation and not on hover alone.
        auto *hovered = new Card(paragraph(QStringLiteral("Elevated and interactive, hovered: the face lifts.")), 16,
                                 true, true);
        hover(hovered);
        auto *flat = new Card(paragraph(QStringLiteral("Interactive but not elevated, hovered: nothing moves.")), 16,
                              false, true);
        hover(flat);
        auto *grid = new QWidget;
        auto *layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(20);
        layout->addWidget(new Card(paragraph(QStringLiteral("A plain card."))), 0, 0);
        layout->addWidget(new Card(paragraph(QStringLiteral("Elevated: a hard shadow.")), 16, true), 0, 1);
        layout->addWidget(hovered, 1, 0);
        layout->addWidget(flat, 1, 1);
        // Placed at row 2, column 0, spanning one row and both columns, so the paragraph has the
        // full grid width to wrap in. The appended Devanagari puts both scripts into the same
        // wrapped text.
        layout->addWidget(new Card(paragraph(QStringLiteral(
                                       "A long paragraph wraps inside the card and the card grows: the class was "
                                       "split into sections, and still pictures of the board were picked where the "
                                       "writing settled. ") + kDevanagari),
                                   24, true, false, 12),
                          2, 0, 1, 2);
        page->addWide(QStringLiteral("plain, elevated, hovered"), grid, 900);
    }

    page->addSection(QStringLiteral("Section headers"));
    page->addWide(QStringLiteral("title and a button"),
                  new SectionHeader(QStringLiteral("Notes"), std::nullopt, TypeStyle::h2,
                                    new SecondaryButton(QStringLiteral("Copy"), Symbol::docOnDoc, ControlSize::small)),
                  700);
    // The header takes one trailing widget, so two buttons have to be wrapped by buttonsRow()
    // first.
    page->addWide(QStringLiteral("subtitle and buttons"),
                  new SectionHeader(QStringLiteral("Reels"), QStringLiteral("3 reels picked from a 42-minute class"),
                                    TypeStyle::h2,
                                    buttonsRow({new SecondaryButton(QStringLiteral("More reels"), Symbol::sparkles),
                                                new PrimaryButton(QStringLiteral("Export"), Symbol::squareAndArrowUp)})),
                  700);
    // Title and subtitle both exceed the 420 width while a link button competes for the same line,
    // which shows how the header divides scarce space.
    page->addWide(QStringLiteral("long title, narrow"),
                  new SectionHeader(QStringLiteral("Trigonometric ratios of complementary angles, with worked examples"),
                                    QStringLiteral("A subtitle that also runs long enough to wrap onto a second line"),
                                    TypeStyle::h3, new LinkButton(QStringLiteral("Show all"))),
                  420);
    page->addWide(QStringLiteral("Devanagari"),
                  new SectionHeader(kDevanagari, QStringLiteral("हिंदी में नोट्स"), TypeStyle::h2,
                                    new IconButton(Symbol::ellipsis, QStringLiteral("More"))),
                  700);

    page->addSection(QStringLiteral("Headlines with a mark"));
    // Fixes the h1 style so that the samples differ only in text, mark and width. The mark is
    // taken by value and moved on, which lets callers pass a string literal and avoids a second
    // copy.
    const auto headline = [](const QString &text, std::optional<QString> mark) {
        return new HeadlineWithMark(text, std::move(mark), TypeStyle::h1);
    };
    page->addWide(QStringLiteral("one line"), headline(QStringLiteral("Your classes, ready to study"),
                                                       QStringLiteral("ready")), 800);
    // Same text and mark as the sample above; only the width drops from 800 to 380, so any
    // difference comes from wrapping.
    page->addWide(QStringLiteral("too narrow: two lines"),
                  headline(QStringLiteral("Your classes, ready to study"), QStringLiteral("ready")), 380);
    // The mark touches the first character in one headline and the last in the other, where there
    // is no text on one side of the band.
    page->addWide(QStringLiteral("mark at start, end"),
                  buttonsRow({headline(QStringLiteral("Notes first"), QStringLiteral("Notes")),
                              headline(QStringLiteral("Last are reels"), QStringLiteral("reels"))}),
                  800);
    // "READY" differs from "Ready" only in case. The expected picture is a headline without a
    // band, since the mark is matched case-sensitively.
    page->addWide(QStringLiteral("other case: no band"),
                  headline(QStringLiteral("Ready when you are"), QStringLiteral("READY")), 800);
    page->addWide(QStringLiteral("decomposed é"),
                  headline(QStringLiteral("Cafe\u0301 physics, re\u0301sume\u0301"), QStringLiteral("Café")), 800);
    page->addWide(QStringLiteral("Devanagari"), headline(QStringLiteral("आज की कक्षा तैयार है"), QStringLiteral("कक्षा")),
                  800);

    page->addSection(QStringLiteral("Empty states"));
    // The second string is a word from the title, "classes" in "No classes yet", so change the two
    // together.
    page->addWide(QStringLiteral("with an accessory"),
                  new EmptyState(QStringLiteral("No classes yet"), QStringLiteral("classes"),
                                 QStringLiteral("Press record and teach as usual. When you stop, the transcript, the "
                                                "notes and the reels are made for you in the background."),
                                 new PrimaryButton(QStringLiteral("Record a class"), Symbol::recordCircle,
                                                   ControlSize::large)),
                  900);
    page->addWide(QStringLiteral("narrow, no accessory"),
                  new EmptyState(QStringLiteral("Nothing matches"), QStringLiteral("matches"),
                                 QStringLiteral("Try another word.")),
                  420);
    return page;
}

std::unique_ptr<QWidget> messagesSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Messages"), 1200);
    page->addSection(QStringLiteral("Toasts"));
    page->addRow(QStringLiteral("kinds"), {new Toast(QStringLiteral("Copied the notes."), Toast::Kind::info),
                                           new Toast(QStringLiteral("Saved everything from this class."),
                                                     Toast::Kind::success),
                                           new Toast(QStringLiteral("notes.pdf couldn't be saved."), Toast::Kind::error)});
    // Two things are needed for a button, a title and a callback. The first toast has both, with a
    // callback that does nothing; the second has only the title and is expected to show no button.
    page->addRow(QStringLiteral("with an action"),
                 {new Toast(QStringLiteral("Deleted the section."), Toast::Kind::info, QStringLiteral("Undo"), [] {}),
                  new Toast(QStringLiteral("Title but no action: no button."), Toast::Kind::success,
                            QStringLiteral("Undo"))});
    page->addRow(QStringLiteral("long, Devanagari, empty"),
                 {new Toast(QStringLiteral("Wait for the current export to finish before you start another one."),
                            Toast::Kind::error),
                  new Toast(kDevanagari, Toast::Kind::info), new Toast(QString(), Toast::Kind::success)});

    page->addSection(QStringLiteral("Banners"));
    page->addWide(QStringLiteral("info"),
                  new Banner(QStringLiteral("Basic notes"),
                             QStringLiteral("These notes were made on this computer."), Banner::Kind::info),
                  800);
    {
        // Actions are added after construction, so the banner needs a name before it goes to the
        // page. The braces limit that name and let the next sample reuse it.
        auto *banner = new Banner(QStringLiteral("Disk almost full"),
                                  QStringLiteral("Less than 5 GB is free. Long recordings may stop early."),
                                  Banner::Kind::warning);
        banner->addAction(new SecondaryButton(QStringLiteral("Open Settings"), std::nullopt, ControlSize::small));
        page->addWide(QStringLiteral("warning, an action"), banner, 800);
    }
    {
        auto *banner = new Banner(QStringLiteral("Recording stopped unexpectedly"),
                                  QStringLiteral("The screen you were recording was disconnected. We saved everything "
                                                 "up to that moment."),
                                  Banner::Kind::error);
        // Two actions of different weight share one banner: a secondary button is added first,
        // then a primary one.
        banner->addAction(new SecondaryButton(QStringLiteral("Dismiss"), std::nullopt, ControlSize::small));
        banner->addAction(new PrimaryButton(QStringLiteral("Open class"), std::nullopt, ControlSize::small));
        page->addWide(QStringLiteral("error, two actions"), banner, 800);
    }
    // Passes a symbol of its own in addition to the kind. The long message with Devanagari at
    // width 460 makes the text wrap beside it.
    page->addWide(QStringLiteral("own symbol, narrow"),
                  new Banner(QStringLiteral("You're offline"),
                             QStringLiteral("Notes are made on this computer until the connection is back. Reels are "
                                            "picked here too, and the server is asked again next time. ") +
                                 kDevanagari,
                             Banner::Kind::warning, Symbol::wifiSlash),
                  460);
    // The message is an empty string, so this shows whether the title stands properly without a
    // second line of text.
    page->addWide(QStringLiteral("empty message"), new Banner(QStringLiteral("Title only"), QString(), Banner::Kind::info),
                  460);

    page->addSection(QStringLiteral("Shortcut hints"));
    // Besides ordinary shortcuts, the row covers a hint without a label, the same key twice, which
    // would collapse if keys were treated as a set, an empty key list, and keys given as the
    // glyphs U+2318 and U+2325 instead of words.
    page->addRow(QStringLiteral("record shortcut"),
                 {new KeyboardShortcutHint({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("R")},
                                           QStringLiteral("Record")),
                  new KeyboardShortcutHint({QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Super"),
                                            QStringLiteral("K")}),
                  new KeyboardShortcutHint({QStringLiteral("Space")}, QStringLiteral("Pause")),
                  new KeyboardShortcutHint({QStringLiteral("R"), QStringLiteral("R")}, QStringLiteral("Repeated")),
                  new KeyboardShortcutHint({}, QStringLiteral("No keys")),
                  new KeyboardShortcutHint({QStringLiteral("\u2318"), QStringLiteral("\u2325"), QStringLiteral("R")},
                                           QStringLiteral("Glyphs"))});
    return page;
}

std::unique_ptr<QWidget> permissionRowsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Permission rows"), 1100);
    const QString screen = QStringLiteral("So Quillstead can record your board, slides or any app you teach in.");
    // The callbacks in this sheet are empty lambdas, so the action buttons can be clicked without
    // opening settings or asking for a permission.
    page->addWide(QStringLiteral("granted"),
                  new PermissionRow(QStringLiteral("Screen Recording"), screen, Symbol::rectangleDashedBadgeRecord,
                                    PermissionRow::Status::granted, QStringLiteral("Open Settings"), [] {}),
                  760);
    page->addWide(QStringLiteral("not granted"),
                  new PermissionRow(QStringLiteral("Microphone"),
                                    QStringLiteral("So your voice becomes captions, notes and reels."), Symbol::mic,
                                    PermissionRow::Status::notGranted, QStringLiteral("Open Settings"), [] {}),
                  760);
    // The unknown status stands for a permission not asked for yet, so its action reads "Allow"
    // rather than "Open Settings".
    page->addWide(QStringLiteral("not asked"),
                  new PermissionRow(QStringLiteral("Input Monitoring"),
                                    QStringLiteral("So Quillstead can follow your pen and zoom where you write. It never "
                                                   "records which keys you press."),
                                    Symbol::pencilTip, PermissionRow::Status::unknown, QStringLiteral("Allow"), [] {}),
                  760);
    // Repeats the previous reason with Devanagari appended and the width cut from 760 to 460, so
    // the text has to wrap over more lines next to the action.
    page->addWide(QStringLiteral("narrow, long reason"),
                  new PermissionRow(QStringLiteral("Input Monitoring"),
                                    QStringLiteral("So Quillstead can follow your pen and zoom where you write. It never "
                                                   "records which keys you press. ") +
                                        kDevanagari,
                                    Symbol::pencilTip, PermissionRow::Status::notGranted,
                                    QStringLiteral("Open Settings"), [] {}),
                  460);
    return page;
}

// Every symbol in three weights, named.
class IconGrid : public QWidget {
public:
    IconGrid()
    {
        // Adding kColumns - 1 before the integer division rounds the row count up, so a partly
        // filled last row still gets its height. Nine symbols give (9 + 3) / 4 = 3 rows and a
        // height of 198, eight give 11 / 4 = 2 rows, and none give 0.
        setFixedSize(kColumns * kCellWidth, int((allSymbols().size() + kColumns - 1) / kColumns) * kCellHeight);
    }

protected:
    // Repaints the whole grid on each event instead of only the exposed part. Cell positions come
    // from the running index alone, so the order of allSymbols() is the order on the sheet, row by
    // row.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = textStyle(TypeStyle::caption);
        painter.setFont(font);
        int index = 0;
        for (Symbol symbol : allSymbols()) {
            // The remainder gives the column and the integer quotient the row: index 5 lands in
            // column 1, row 1, at (270, 66).
            const QPointF origin((index % kColumns) * kCellWidth, (index / kColumns) * kCellHeight);
            double x = origin.x();
            for (SymbolWeight weight : {SymbolWeight::regular, SymbolWeight::semibold, SymbolWeight::bold}) {
                paintSymbol(painter, symbol, weight, QRectF(x, origin.y() + 6, 26, 26), Palette::ink());
                // Steps over the 26 wide icon plus a gap of 8. The three weights start at 0, 34
                // and 68 within the cell and end at 94, well inside its 270.
                x += 34;
            }
            // Set again for each label, after the icons, so the text colour does not depend on the
            // pen that paintSymbol() leaves behind.
            painter.setPen(Palette::muted());
            // The label spans 38 to 56 below the cell's top, under the icons that end at 32 and
            // inside the cell height of 66. Taking 8 off the width keeps a gap to the next column.
            painter.drawText(QRectF(origin.x(), origin.y() + 38, kCellWidth - 8, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             symbolName(symbol));
            ++index;
        }
    }

private:
    // The constructor and paintEvent() both work from these, which keeps the widget's fixed size
    // and the painted cells in agreement.
    static constexpr int kColumns = 4;
    static constexpr int kCellWidth = 270;
    static constexpr int kCellHeight = 66;
};

std::unique_ptr<QWidget> iconsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Symbols: regular, semibold, bold"), 1360);
    // The 1080 repeats kColumns * kCellWidth, 4 times 270, and has to be updated by hand if either
    // constant changes. The caption is empty because the grid paints a name under each symbol.
    page->addWide(QString(), new IconGrid, 1080);
    return page;
}

// The variables are in an unnamed namespace, so short names such as buttons and icons cannot clash
// with other source files. Add a new sheet by writing its builder above and registering it here
// under a key of its own.
SheetRegistration buttons{{QStringLiteral("buttons"), QStringLiteral("primary, secondary, link and icon buttons"),
                           buttonsSheet}};
SheetRegistration chips{{QStringLiteral("chips"), QStringLiteral("chips and status chips"), chipsSheet}};
SheetRegistration containers{{QStringLiteral("containers"),
                              QStringLiteral("cards, section headers, headlines with a mark, empty states"),
                              containersSheet}};
SheetRegistration messages{{QStringLiteral("messages"), QStringLiteral("toasts, banners and shortcut hints"),
                            messagesSheet}};
SheetRegistration permissionRows{{QStringLiteral("permission-rows"), QStringLiteral("permission rows in every status"),
                                  permissionRowsSheet}};
SheetRegistration icons{{QStringLiteral("icons"), QStringLiteral("every symbol in three weights"), iconsSheet}};

} // namespace
} // namespace qsdev
