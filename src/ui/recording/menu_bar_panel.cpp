/*
 * Builds the recording panel once and then only updates it from the model. Clicks and typing go to
 * the model, whose signals lead back to refresh(), so the widgets never change the recording state
 * themselves. refresh() takes one snapshot of the model, asks the presenter what each part should
 * show, and touches a part's widgets only when its presented value reports an update. The
 * microphone level and the lecture title bypass that path with direct connections. As a top-level
 * window, the panel also adjusts its height whenever its layout asks for it.
 */
#include "ui/recording/menu_bar_panel.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/board_art.h"
#include "ui/kit/button_style.h"
#include "ui/kit/chip.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/level_meter_view.h"
#include "ui/kit/record_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/recording/microphone_menu.h"
#include "ui/recording/recording_texts.h"
#include "ui/recording/source_picker.h"
#include "ui/recording/tabular_label.h"
#include "ui/views/window_visibility.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace qs {
namespace {

constexpr int kPadding = 16;
constexpr int kSpacing = 16;
constexpr double kRecordDiameter = 72;
constexpr double kTimeSize = 28;
constexpr double kCardRadius = 12;
constexpr double kCardBorder = 2;
constexpr double kDiskOpacity = 0.35;
constexpr double kFieldTracking = 0.6;

// A surface card outlined in danger.
class DangerCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintInkBordered(painter, rect(), Palette::surface(), kCardRadius, kCardBorder, Palette::danger());
    }
};

// A rounded rectangle of highlight at 0.35 behind its content.
class HighlightCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::highlight();
        fill.setAlphaF(kDiskOpacity);
        painter.fillPath(roundedRectPath(rect(), kCardRadius, CornerStyle::continuous), fill);
    }
};

// A symbol painted in a box the size of its text.
class SymbolView : public QWidget {
public:
    SymbolView(Symbol symbol, double points, QWidget *parent = nullptr)
        : QWidget(parent), symbol_(symbol), side_(symbolSide(points))
    {
        // The side may be fractional, so the widget rounds up to keep the symbol's edge from being
        // cut off.
        setFixedSize(int(std::ceil(side_)), int(std::ceil(side_)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSymbol(painter, symbol_, SymbolWeight::regular, QRectF(0, 0, side_, side_), Palette::ink());
    }

private:
    Symbol symbol_;
    double side_;
};

// The footer's links: a symbol and an underlined title.
class FooterLink : public QAbstractButton {
public:
    FooterLink(const QString &title, Symbol symbol, QWidget *parent = nullptr) : QAbstractButton(parent), symbol_(symbol)
    {
        setText(title);
        setAccessibleName(title);
        // Reachable with the Tab key, while a click leaves the focus where it was, for example in
        // the title field.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The width adds up the same icon side, gap and text advance that paintEvent uses, so the
        // two must change together. The height is that of the text line plus 2, or the icon's side
        // if that is larger.
        return QSize(int(std::ceil(iconSide() + kLabelIconSpacing + metrics.horizontalAdvance(text()))),
                     int(std::ceil(std::max(metrics.height() + 2, iconSide()))));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        if (isDown())
            painter.setOpacity(0.6);
        const QFont f = font();
        const QFontMetricsF metrics(f);
        const double side = iconSide();
        paintSymbol(painter, symbol_, SymbolWeight::medium, QRectF(0, (height() - side) / 2, side, side),
                    Palette::ink());
        const double x = side + kLabelIconSpacing;
        // drawText takes a baseline, not a top edge. The line is centred first and the ascent
        // added: with a height of 20, a line height of 16 and an ascent of 12, the baseline is at
        // 2 + 12 = 14.
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.setFont(f);
        painter.setPen(Palette::ink());
        painter.drawText(QPointF(x, baseline), text());
        // The underline is at least 1 thick and starts at least its own thickness below the
        // baseline, so a font reporting tiny metrics still gets a visible line clear of the
        // letters.
        const double thickness = std::max(1.0, metrics.lineWidth());
        painter.fillRect(QRectF(x, baseline + std::max(metrics.underlinePos(), thickness),
                                metrics.horizontalAdvance(text()), thickness),
                         Palette::accent());
    }

private:
    // Hides QWidget::font(), which is not virtual: code in this class measures and paints with the
    // scaled text style, while a caller holding a QWidget pointer gets the widget's own font.
    QFont font() const { return textStyle(TypeStyle::smallSemibold, typeScale(this)); }
    double iconSide() const { return symbolSide(textStyle(TypeStyle::smallSemibold, typeScale(this)).pixelSize() * 0.8); }

    Symbol symbol_;
};

// The small upper-case caption above a field, tracked 0.6 points.
class FieldLabel : public QWidget {
public:
    // Only the painted text is upper-cased; the accessible name keeps the original spelling, so
    // assistive technology does not meet a word in capitals.
    explicit FieldLabel(const QString &text, QWidget *parent = nullptr) : QWidget(parent), text_(text.toUpper())
    {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(labelFont());
        return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height())));
    }
    // A minimum width of 0 keeps a long caption from forcing the column wider; the height stays
    // fixed at one line.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = labelFont();
        painter.setFont(font);
        painter.setPen(Palette::muted());
        painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), text_);
    }

private:
    // Shared by measuring and painting. Without the tracking in both, the size hint would be too
    // narrow for the drawn text.
    QFont labelFont() const
    {
        QFont font = textStyle(TypeStyle::captionSemibold, typeScale(this));
        font.setLetterSpacing(QFont::AbsoluteSpacing, kFieldTracking);
        return font;
    }

    QString text_;
};

QFont timeFont()
{
    return Font::byPostScriptName(QStringLiteral("BricolageGrotesque-ExtraBold"), kTimeSize)
        .value_or(Font::qs(FontFace::bricolageExtraBold, kTimeSize));
}

} // namespace

// The gate's callback uses the child widgets, which do not exist yet at this point; the
// constructor makes its own first call to refresh() at the very end.
MenuBarPanel::MenuBarPanel(AppModel &model, std::function<void()> openLibrary, std::function<void()> openSettings,
                           QWidget *parent)
    : QWidget(parent), model_(model), gate_(new RefreshGate(this, [this] { refresh(); }))
{
    // The width never changes, so only the height has to follow the content. With 16 of padding on
    // each side, the column has kWidth - 32 for its widgets.
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::background());
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new Wordmark(15));
    header->addStretch(1);
    chip_ = new Chip(Chip::Content{});
    header->addWidget(chip_);
    column->addLayout(header);

    // Permission card.
    QPointer<AppModel> owner(&model);
    permissionCard_ = new DangerCard;
    {
        auto *card = new QVBoxLayout(permissionCard_);
        card->setContentsMargins(12, 12, 12, 12);
        card->setSpacing(8);
        card->addWidget(new TextLabel(RecordingTexts::screenOffTitle, TypeStyle::bodySemibold, ColorToken::ink));
        card->addWidget(new TextLabel(RecordingTexts::screenOffMessage, TypeStyle::small, ColorToken::muted));
        permissionButton_ = new SecondaryButton(RecordingTexts::allow, std::nullopt, ControlSize::small);
        card->addWidget(permissionButton_, 0, Qt::AlignLeft);
        // The handlers hold the model through a QPointer, which becomes null when the model is
        // destroyed, so a late click does nothing.
        connect(permissionButton_, &QAbstractButton::clicked, this, [owner] {
            if (owner)
                owner->allow(CapturePermission::screenRecording);
        });
    }
    column->addWidget(permissionCard_);

    // Record block.
    auto *block = new QVBoxLayout;
    block->setContentsMargins(0, 8, 0, 8);
    block->setSpacing(8);
    recordButton_ = new RecordButton(false, kRecordDiameter);
    recordButton_->setAccessibleName(RecordingTexts::startRecording);
    block->addWidget(recordButton_, 0, Qt::AlignHCenter);
    // One button both starts and stops. Its look does not change here but in refresh(), after the
    // model has changed its phase.
    connect(recordButton_, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->toggleRecording();
    });
    time_ = new TabularLabel(QString(), timeFont(), ColorToken::ink, 0, Qt::AlignHCenter);
    block->addWidget(time_, 0, Qt::AlignHCenter);
    // The time with this row, and the text with the shortcut hint, are two alternative sets in one
    // block; refresh() shows one set and hides the other. Hidden widgets take no room in the
    // layout.
    pauseRow_ = new QWidget;
    {
        auto *row = new QHBoxLayout(pauseRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        pause_ = new SecondaryButton(RecordingTexts::pause, Symbol::pauseFill, ControlSize::small);
        row->addWidget(pause_);
        connect(pause_, &QAbstractButton::clicked, this, [owner] {
            if (owner)
                owner->togglePause();
        });
    }
    block->addWidget(pauseRow_, 0, Qt::AlignHCenter);
    blockText_ = new TextLabel(RecordingTexts::startRecording, TypeStyle::bodySemibold, ColorToken::ink);
    blockText_->setWrap(TextBlock::Wrap::singleLine);
    block->addWidget(blockText_, 0, Qt::AlignHCenter);
    hint_ = new KeyboardShortcutHint(model.recordShortcut().symbols());
    block->addWidget(hint_, 0, Qt::AlignHCenter);
    column->addLayout(block);

    // Disk-space card.
    diskCard_ = new HighlightCard;
    {
        auto *row = new QHBoxLayout(diskCard_);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        // Equal stretches on both sides keep the symbol and the text together in the middle of the
        // card.
        row->addStretch(1);
        row->addWidget(new SymbolView(Symbol::internaldrive, 13));
        diskText_ = new TextLabel(QString(), TypeStyle::small, ColorToken::ink);
        diskText_->setWrap(TextBlock::Wrap::singleLine);
        row->addWidget(diskText_);
        row->addStretch(1);
    }
    column->addWidget(diskCard_);

    // Fields, one container enabled only while idle.
    fields_ = new QWidget;
    {
        // Everything sits in one parent widget, so a single setEnabled() reaches all fields and a
        // single effect can fade them with their captions.
        auto *f = new QVBoxLayout(fields_);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(12);
        f->addWidget(new FieldLabel(RecordingTexts::recordField));
        sourcePicker_ = new SourcePicker(model);
        f->addWidget(sourcePicker_);
        f->addWidget(new FieldLabel(RecordingTexts::microphoneField));
        auto *micRow = new QHBoxLayout;
        micRow->setSpacing(12);
        microphoneMenu_ = new MicrophoneMenu(model);
        // The stretch of 1 gives the menu the width that the meter, at 0, leaves over.
        micRow->addWidget(microphoneMenu_, 1);
        meter_ = new LevelMeterView(model.micLevel(), 10);
        micRow->addWidget(meter_, 0);
        f->addLayout(micRow);
        f->addWidget(new FieldLabel(RecordingTexts::titleField));
        title_ = new InkTextField(model.lectureTitle());
        title_->setPlaceholderText(RecordingTexts::titlePlaceholder);
        title_->setAccessibleName(RecordingTexts::titleField);
        f->addWidget(title_);
        // textEdited is emitted for the user's typing but not for setText(), so a title written by
        // refreshTitle() is not sent back to the model.
        connect(title_, &QLineEdit::textEdited, this, [owner](const QString &text) {
            if (owner)
                owner->setLectureTitle(text);
        });
    }
    column->addWidget(fields_);

    auto *hairline = new QWidget;
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette linePalette = hairline->palette();
    linePalette.setColor(QPalette::Window, Palette::line());
    hairline->setPalette(linePalette);
    column->addWidget(hairline);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    library_ = new FooterLink(RecordingTexts::openLibrary, Symbol::booksVertical);
    settings_ = new FooterLink(RecordingTexts::settings, Symbol::gearshape);
    footer->addWidget(library_);
    footer->addStretch(1);
    footer->addWidget(settings_);
    column->addLayout(footer);
    // The closure owns the callback from here on. The check matters because calling an empty
    // std::function throws.
    connect(library_, &QAbstractButton::clicked, this, [action = std::move(openLibrary)] {
        if (action)
            action();
    });
    connect(settings_, &QAbstractButton::clicked, this, [action = std::move(openSettings)] {
        if (action)
            action();
    });

    // The watcher's host is a child, so it follows the panel's window also
    // when the panel is that window itself.
    auto *watched = new QWidget(this);
    // Stays outside the layout, hidden and without size, so it neither takes up room nor paints
    // anything.
    watched->setFixedSize(0, 0);
    watched->hide();
    // Both callbacks capture only the guarded model pointer and not the panel, so they use none of
    // the panel's members.
    new WindowVisibility(
        watched,
        [owner] {
            if (owner)
                owner->panelDidOpen();
        },
        [owner] {
            if (owner)
                owner->panelDidClose();
        });

    // The meter and the title follow their own signals; the rest goes through the gate.
    connect(&model, &AppModel::micLevelChanged, this, [this] { meter_->setLevel(model_.micLevel()); });
    connect(&model, &AppModel::lectureTitleChanged, this, [this] { refreshTitle(); });
    // All these signals lead to the same refresh(), which reads the model anew. If a presenter
    // starts to depend on something else in the model, its change signal has to be added here, or
    // the panel keeps showing the old value.
    gate_->watch(&model, &AppModel::phaseChanged);
    gate_->watch(&model, &AppModel::elapsedChanged);
    gate_->watch(&model, &AppModel::permissionsChanged);
    gate_->watch(&model, &AppModel::simulatedChanged);
    gate_->watch(&model, &AppModel::freeDiskBytesChanged);
    gate_->watch(&model, &AppModel::recordShortcutChanged);
    gate_->watch(&model, &AppModel::signInChanged);
    gate_->watch(&model, &AppModel::showsSampleDataChanged);
    // Comes last because it uses nearly every widget made above. The chip, the time and the disk
    // text were created empty and get their first content from here.
    refresh();
}

int MenuBarPanel::contentHeight() const
{
    // Wrapped labels make the height depend on the width, so the layout is asked for its height at
    // kWidth rather than at the current width, which may not be settled yet.
    QLayout *column = layout();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth) : column->totalSizeHint().height();
}

bool MenuBarPanel::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Showing or hiding a card, or changing a text, posts a layout request, and this is where the
    // window grows or shrinks to match. An embedded panel is left to its parent's layout, and an
    // unchanged height skips the resize.
    if (event->type() == QEvent::LayoutRequest && isWindow() && height() != contentHeight())
        resize(kWidth, contentHeight());
    return handled;
}

void MenuBarPanel::refreshTitle()
{
    // Replacing the text moves the cursor to the end and drops the selection, so a field being
    // edited is left alone, as is one that already shows the same title.
    if (!title_->hasFocus() && title_->text() != model_.lectureTitle())
        title_->setText(model_.lectureTitle());
}

void MenuBarPanel::refresh()
{
    // All parts below are derived from this one snapshot, so they cannot show different moments of
    // the recording.
    const PanelInputs inputs = PanelInputs::of(model_);

    const PanelChip chip = MenuBarPanelPresenter::chip(inputs.phase);
    if (presentedChip_.update(chip))
        chip_->setContent({chip.text, std::nullopt, Chip::Tone::neutral, Palette::of(chip.dot), std::nullopt, std::nullopt});

    const PanelRecordButton button = MenuBarPanelPresenter::recordButton(inputs.phase);
    if (presentedButton_.update(button)) {
        recordButton_->setRecording(button.recording);
        recordButton_->setEnabled(button.enabled);
        // The accessible name states what a click will do, so it changes together with the
        // button's look.
        recordButton_->setAccessibleName(button.recording ? RecordingTexts::stopRecording : RecordingTexts::startRecording);
    }

    const PanelRecordBlock block = MenuBarPanelPresenter::recordBlock(inputs);
    // Time, pause button, text and shortcut keys form one value. When showsTime flips, the value
    // differs, so the set that becomes visible is always filled in the same pass.
    if (presentedBlock_.update(block)) {
        time_->setVisible(block.showsTime);
        pauseRow_->setVisible(block.showsTime);
        blockText_->setVisible(!block.showsTime);
        hint_->setVisible(!block.showsTime);
        // Only the visible set is filled; the hidden one may keep old content until it is shown
        // again.
        if (block.showsTime) {
            time_->setText(block.time);
            pause_->setTitle(block.pause.title);
            pause_->setSymbol(block.pause.symbol);
        } else {
            blockText_->setText(block.text);
            // The block can change in its text alone, and then the hint keeps its present keys.
            if (hint_->keys() != block.keys)
                hint_->setKeys(block.keys);
        }
    }

    const std::optional<QString> permission = MenuBarPanelPresenter::permissionCard(inputs);
    // No value hides the card and leaves the button's old title in place. When a value returns,
    // the title is set in the same pass, before the card can be painted with the old one.
    if (presentedPermission_.update(permission)) {
        permissionCard_->setVisible(permission.has_value());
        if (permission)
            permissionButton_->setTitle(*permission);
    }

    const std::optional<QString> disk = MenuBarPanelPresenter::diskCard(inputs);
    // Works like the permission card: the optional decides both whether the card shows and what it
    // says.
    if (presentedDisk_.update(disk)) {
        diskCard_->setVisible(disk.has_value());
        if (disk)
            diskText_->setText(*disk);
    }

    const bool enabled = MenuBarPanelPresenter::fieldsEnabled(inputs.phase);
    if (presentedFields_.update(enabled)) {
        fields_->setEnabled(enabled);
        // The fields draw no disabled look of their own: the block fades as a whole.
        if (enabled) {
            // Removing the effect also deletes it, since a widget owns its graphics effect; that
            // is why the other branch creates a new one each time the fields are disabled.
            fields_->setGraphicsEffect(nullptr);
        } else {
            auto *fade = new QGraphicsOpacityEffect;
            fade->setOpacity(kDisabledButtonOpacity);
            fields_->setGraphicsEffect(fade);
        }
    }
}

} // namespace qs
