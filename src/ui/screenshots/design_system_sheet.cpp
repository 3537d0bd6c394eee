/*
 * Builds one static page in a single constructor: a header line, then titled sections for colour,
 * type, controls, cards and feedback. Each section is put together in layouts of its own and hung
 * under a heading by block(), so the order of the block() calls is the order on the page. Widgets
 * are mostly created without a parent; Qt gives them one when their layout joins the page's
 * layout. The script toggle and the fillers switch write back to the sheet's members, while the
 * other items show fixed sample values.
 */
#include "ui/screenshots/design_system_sheet.h"

#include "capture/record_shortcut.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/board_art.h"
#include "ui/views/tagline.h"
#include "ui/kit/chip.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/ink_toggle.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/lecture_card.h"
#include "ui/kit/level_meter_view.h"
#include "ui/kit/permission_row.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/progress_steps.h"
#include "ui/kit/record_button.h"
#include "ui/kit/reel_card.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/status_chip.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toast.h"
#include "ui/settings/settings_highlighted_label.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/script_toggle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>


namespace qs {
namespace {

// A colour as a rounded tile with an inner ink border, as wide as its column.
class ColourTile : public QWidget {
public:
    // Keeps the token, not a colour, so the colour is resolved on each paint.
    explicit ColourTile(ColorToken token, QWidget *parent = nullptr) : QWidget(parent), token_(token)
    {
        // The height is fixed while the tiny minimum width and the expanding policy leave the
        // width to the grid column.
        setFixedHeight(52);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(10, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fills with the token's colour, at corner radius 12 and with a 1.5 wide ink stroke.
        paintInkBordered(painter, QRectF(rect()), nsColor(token_), 12, 1.5, Palette::ink());
    }

private:
    ColorToken token_;
};

// One sample line of the type section. It only points at its text, so the text must outlive it, as
// string literals do.
struct TypeLine {
    const char *text;
    TypeStyle style;
    ColorToken color;
};

// The constructor makes one label per entry, in this order. The texts hold non-ASCII characters,
// so they have to be read as UTF-8.
const TypeLine kTypeLines[] = {
    {"Display 56 · Bricolage", TypeStyle::display, ColorToken::ink},
    {"H1 36 · Record a class", TypeStyle::h1, ColorToken::ink},
    {"H2 26 · Get notes and reels", TypeStyle::h2, ColorToken::ink},
    {"H3 20 · Finding the board moments", TypeStyle::h3, ColorToken::ink},
    {"Body 15 · Inter. Kal class mein hum recursion padhenge.", TypeStyle::body, ColorToken::ink},
    {"Small 13 · Secondary text in muted", TypeStyle::small, ColorToken::muted},
    {"Caption 12 · Labels and chips", TypeStyle::caption, ColorToken::muted},
    {"कल क्लास में हम recursion पढ़ेंगे · Noto Sans Devanagari", TypeStyle::devanagari, ColorToken::ink},
};

// A section: its header in h3, then the content, 12 apart.
QVBoxLayout *block(QVBoxLayout *page, const QString &title)
{
    // The section starts without a parent; addLayout() hands it to the page. The caller gets it
    // back to add its content below the header.
    auto *section = new QVBoxLayout;
    section->setSpacing(12);
    section->addWidget(new SectionHeader(title, std::nullopt, TypeStyle::h3));
    page->addLayout(section);
    return section;
}

// The row belongs to nobody until the caller adds it to another layout, so each row made here must
// be added to one.
QHBoxLayout *row(int spacing)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(spacing);
    return line;
}

// The alignment keeps the item at its own preferred height, centred, instead of stretching it to
// the tallest item of the row.
void addCentred(QHBoxLayout *line, QWidget *item)
{
    line->addWidget(item, 0, Qt::AlignVCenter);
}

// Returns the same widget, so a new widget can be sized inside the call that adds it to a layout.
QWidget *fixedWidth(QWidget *widget, int width)
{
    widget->setFixedWidth(width);
    return widget;
}

} // namespace

const QList<ColorToken> &DesignSystemSheet::swatchTokens()
{
    // Built once on the first call and kept, so the returned reference stays valid and the
    // constructor can call this in its loop without copying the list.
    static const QList<ColorToken> tokens{ColorToken::background, ColorToken::surface, ColorToken::ink,
                                          ColorToken::muted,      ColorToken::line,    ColorToken::accent,
                                          ColorToken::highlight,  ColorToken::success, ColorToken::danger,
                                          ColorToken::onAccent};
    return tokens;
}

DesignSystemSheet::DesignSystemSheet(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(32, 32, 32, 32);
    page->setSpacing(32);

    auto *header = row(12);
    addCentred(header, new Wordmark(26));
    // Takes the spare width, which pushes the wordmark to the leading edge and the tagline to the
    // trailing one.
    header->addStretch(1);
    addCentred(header, new HighlightedLabel(Tagline::spoken(), TypeStyle::h2, 0.4));
    page->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    constexpr int kColumns = 6;
    for (int i = 0; i < swatchTokens().size(); ++i) {
        const ColorToken token = swatchTokens().at(i);
        auto *swatch = new QVBoxLayout;
        swatch->setSpacing(4);
        swatch->addWidget(new ColourTile(token));
        swatch->addWidget(new TextLabel(rawValue(token), TypeStyle::smallSemibold, ColorToken::ink));
        // Fills row by row: with ten tokens the first row holds six and the second four. Index 7,
        // success, lands at 7 / 6 = row 1 and 7 % 6 = column 1.
        grid->addLayout(swatch, i / kColumns, i % kColumns);
    }
    // Equal stretch shares the width evenly; without it the columns could differ with the length
    // of the token names under the tiles.
    for (int column = 0; column < kColumns; ++column)
        grid->setColumnStretch(column, 1);
    block(page, QStringLiteral("Colour"))->addLayout(grid);

    auto *type = new QVBoxLayout;
    type->setSpacing(8);
    for (const TypeLine &line : kTypeLines)
        type->addWidget(new TextLabel(QString::fromUtf8(line.text), line.style, line.color));
    block(page, QStringLiteral("Type"))->addLayout(type);

    auto *controls = new QVBoxLayout;
    controls->setSpacing(16);
    auto *buttons = row(16);
    addCentred(buttons, new PrimaryButton(QStringLiteral("Export all"), Symbol::squareAndArrowUp));
    addCentred(buttons, new SecondaryButton(QStringLiteral("Copy as text"), Symbol::docOnDoc));
    addCentred(buttons, new SecondaryButton(QStringLiteral("Discard"), std::nullopt, ControlSize::regular,
                                            SecondaryButton::Tone::danger));
    addCentred(buttons, new IconButton(Symbol::pauseFill, QStringLiteral("Pause"), true, 32));
    // Everything added after this stretch, here the two record buttons, sits at the trailing end
    // of the row.
    buttons->addStretch(1);
    addCentred(buttons, new RecordButton(false, 56));
    addCentred(buttons, new RecordButton(true, 56));
    controls->addLayout(buttons);

    auto *inputs = row(16);
    // The toggle keeps no link to a model: it gets one function to read script_ and one to write
    // it, so script() reports what was chosen on the sheet.
    scriptToggle_ = new ScriptToggle([this] { return script_; },
                                     [this](const CaptionScript &script) { script_ = script; });
    addCentred(inputs, scriptToggle_);
    // Starts from toggle_ and writes each change back through the signal, so toggle() and the
    // switch agree.
    fillers_ = new InkToggle(QStringLiteral("Cut fillers"), toggle_);
    connect(fillers_, &InkToggle::toggled, this, [this](bool on) { toggle_ = on; });
    addCentred(inputs, fixedWidth(fillers_, 170));
    auto *title = new InkTextField;
    title->setPlaceholderText(QStringLiteral("Lecture title"));
    // The field shows a fixed empty text: typing changes nothing.
    connect(title, &InkTextField::textEdited, title, [title] { title->clear(); });
    addCentred(inputs, fixedWidth(title, 220));
    addCentred(inputs, new KeyboardShortcutHint(RecordShortcut::standard().symbols()));
    inputs->addStretch(1);
    controls->addLayout(inputs);

    auto *chips = row(8);
    // One chip for each status in the list. The numbers are sample values: 42 for processing, 4
    // for reels.
    for (const StatusChip::Status &status :
         {StatusChip::Status::processing(42), StatusChip::Status::of(StatusChip::Status::Kind::notesReady),
          StatusChip::Status::reels(4), StatusChip::Status::of(StatusChip::Status::Kind::failed),
          StatusChip::Status::of(StatusChip::Status::Kind::basicNotes)})
        addCentred(chips, new StatusChip(status));
    addCentred(chips, new Chip(QStringLiteral("2x"), std::nullopt, Chip::Tone::inverted));
    addCentred(chips, new LevelMeterView(0.6, 12));
    chips->addStretch(1);
    controls->addLayout(chips);
    block(page, QStringLiteral("Buttons and controls"))->addLayout(controls);

    auto *cards = row(24);
    // The 8 below the cards adds to the page spacing of 32, so the next section starts 40 further
    // down.
    cards->setContentsMargins(0, 0, 0, 8);
    using Kind = StatusChip::Status::Kind;
    // Top alignment lets each card keep its own height; without it the shorter ones would be
    // stretched to the height of the row.
    cards->addWidget(fixedWidth(new LectureCard({QStringLiteral("Recursion: notes for tomorrow"),
                                                 QStringLiteral("Today, 10:30"), QStringLiteral("45:12"),
                                                 {StatusChip::Status::of(Kind::notesReady), StatusChip::Status::reels(4)},
                                                 std::nullopt},
                                                new BoardThumbnail(BoardSketch::recursionTree, false, 0.5)),
                                260),
                     0, Qt::AlignTop);
    // The 42 of the status chip and the 0.42 that follows it are separate arguments. Nothing here
    // ties them together, so change both to keep the sample consistent.
    cards->addWidget(fixedWidth(new LectureCard({QStringLiteral("Class 11 Physics: Newton's laws"),
                                                 QStringLiteral("Today, 08:05"), QStringLiteral("52:40"),
                                                 {StatusChip::Status::processing(42)}, 0.42},
                                                new BoardThumbnail(BoardSketch::forceDiagram, false, 0.5)),
                                260),
                     0, Qt::AlignTop);
    // Fields that are not set below keep the defaults of the content type.
    ReelCard::Content reel;
    reel.duration = QStringLiteral("0:38");
    reel.captionWords = {QStringLiteral("Base"), QStringLiteral("case"),    QStringLiteral("ke"),
                         QStringLiteral("bina"), QStringLiteral("recursion"), QStringLiteral("rukega"),
                         QStringLiteral("nahi")};
    reel.currentWord = 4;
    reel.titleCard = QStringLiteral("Why base case?");
    cards->addWidget(fixedWidth(new ReelCard(reel, new ReelBoard(BoardSketch::recursionTree, 0.6, 1.3)), 160), 0,
                     Qt::AlignTop);
    // The steps get a column of their own whose closing stretch holds them at the top, level with
    // the cards.
    auto *steps = new QVBoxLayout;
    steps->setSpacing(16);
    // One step in each of the states done, active and pending, so a single widget shows all three
    // looks.
    steps->addWidget(fixedWidth(new ProgressSteps({
                                    {0, QStringLiteral("Listening to your class"), std::nullopt,
                                     ProgressSteps::StepState::done},
                                    {1, QStringLiteral("Finding the board moments"), std::nullopt,
                                     ProgressSteps::StepState::active},
                                    {2, QStringLiteral("Writing your notes"), std::nullopt,
                                     ProgressSteps::StepState::pending},
                                }),
                                260));
    steps->addStretch(1);
    cards->addLayout(steps);
    // Absorbs the leftover width, so the cards stay packed at the leading side, 24 apart.
    cards->addStretch(1);
    block(page, QStringLiteral("Cards"))->addLayout(cards);

    auto *feedback = new QVBoxLayout;
    feedback->setSpacing(12);
    auto *toasts = row(16);
    addCentred(toasts, new Toast(QStringLiteral("Notes exported"), Toast::Kind::success));
    addCentred(toasts, new Toast(QStringLiteral("Couldn't reach the server"), Toast::Kind::error));
    toasts->addStretch(1);
    feedback->addLayout(toasts);
    // In a row of its own, so its height is measured at the width it gets.
    auto *permission = row(0);
    // The empty callback at the end means that the row's action does nothing on the sheet.
    permission->addWidget(new PermissionRow(QStringLiteral("Input Monitoring"),
                                            QStringLiteral("So Quillstead can follow your pen and zoom where you write."),
                                            Symbol::pencilTip, PermissionRow::Status::notGranted,
                                            QStringLiteral("Open Settings"), [] {}));
    permission->addStretch(1);
    feedback->addLayout(permission);
    block(page, QStringLiteral("Feedback"))->addLayout(feedback);
}

} // namespace qs
