/*
 * Builds the editable card of one notes section and writes its edits back to the lecture store.
 * Data flows in through NotesSectionEditor::present(), which hands the heading, key points and
 * picture to the child widgets. It flows out when a GrowingTextField emits edited() and the editor
 * looks the section up again by id before updating the store. Deletions go through the app model
 * instead. Key point rows are bound to positions, so rows come and go at the end of the list while
 * texts move between them. Heights follow the wrapped text, and decoded snapshots sit in a
 * process-wide cache.
 */
#include "ui/lecture/section_editor.h"

#include "app/app_model.h"
#include "design/shape.h"
#include "library/format.h"
#include "library/lecture_store.h"
#include "notes/notes_pdf.h"
#include "ui/kit/board_art.h"
#include "ui/kit/card.h"
#include "ui/kit/chip.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/symbol.h"
#include "ui/views/thumbnails.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

constexpr double kPictureWidth = 88;
constexpr double kPictureHeight = 55;
constexpr double kDotSize = 6;
constexpr int kDotColumn = 14;     // the dot and the 8 after it
constexpr int kCrossSide = 18;
// Free space between the text field and the cross at the right edge of a key point row.
constexpr int kCrossGap = 8;

// Reads the section afresh from the store and returns a copy. A missing lecture and a missing
// section both give nullopt, so callers need one test before they write.
std::optional<NotesSection> storedSection(const LectureStore &store, const QUuid &lecture, const QUuid &section)
{
    const auto found = store.lecture(lecture);
    if (!found)
        return std::nullopt;
    for (const NotesSection &s : found->sections)
        if (s.id == section)
            return s;
    return std::nullopt;
}

} // namespace

namespace SectionEditorPresenter {

// The cases run in order: snapshots switched off give none, a lecture without a folder gives the
// drawn board, and with a folder the last snapshot is tried. A folder whose snapshot is absent or
// unreadable gives none and does not fall back to the drawn board.
Picture picture(const Lecture &lecture, const NotesSection &section, bool showsSnapshot)
{
    if (!showsSnapshot)
        return {};
    if (!lecture.folder)
        return {Picture::Kind::drawn, {}};
    if (section.snapshots.isEmpty())
        return {};
    const auto file = NotesPDF::pictureFile(*lecture.folder, section.snapshots.back());
    if (!file)
        return {};
    const auto image = cachedSnapshot(*file);
    if (!image)
        return {};
    return {Picture::Kind::snapshot, *image};
}

QString pointText(const NotesSection &section, int position)
{
    // The range test comes first because QList::at() must not be called with an index outside the
    // list.
    return position >= 0 && position < section.keyPoints.size() ? section.keyPoints.at(position) : QString();
}

QString watchText(const NotesSection &section)
{
    return QStringLiteral("Watch ") + Format::duration(section.start) + QChar(0x2013) + Format::duration(section.end);
}

QString watchName(const NotesSection &section)
{
    return QStringLiteral("Watch this part from ") + Format::duration(section.start);
}

QString deleteSectionName(const NotesSection &section) { return QStringLiteral("Delete section ") + section.heading; }

QString pointName(int position) { return QStringLiteral("Key point %1").arg(position + 1); }

QString deletePointName(int position) { return QStringLiteral("Delete key point %1").arg(position + 1); }

QString singleLine(QString text)
{
    // Replace the pair first, so that a Windows line break becomes one space and not two: "a\r\nb"
    // turns into "a b". The loop below then swaps single characters one for one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Besides \n and \r this covers the Unicode line and paragraph separators, vertical tab, form
    // feed and next line (0x85).
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85))
            c = QLatin1Char(' ');
    return text;
}

} // namespace SectionEditorPresenter

std::optional<QImage> cachedSnapshot(const QString &file)
{
    struct Entry {
        QDateTime modified;
        qint64 size = 0;
        QImage image;
    };
    // Shared by all callers for the life of the process and not locked, so calls must stay on one
    // thread.
    static QHash<QString, Entry> cache;
    const QFileInfo info(file);
    // A file that has gone also loses its entry, so its image is not kept in memory.
    if (!info.isFile()) {
        cache.remove(file);
        return std::nullopt;
    }
    const QDateTime modified = info.lastModified();
    // Both modification time and size must match for a hit. A null image in a matching entry
    // records a failed read: it answers nullopt without decoding the file again until the file
    // changes.
    if (const auto it = cache.constFind(file); it != cache.constEnd() && it->modified == modified
        && it->size == info.size())
        return it->image.isNull() ? std::nullopt : std::optional<QImage>(it->image);
    QImageReader reader(file);
    // Turns the picture as the orientation stored in the file asks.
    reader.setAutoTransform(true);
    // A card shows the picture at 88 × 55; keep no more than a sharp 2x of it.
    const QSize full = reader.size();
    // The bound is 352 × 220, four times the card's frame. Expanding keeps both sides at or above
    // it, so the picture still fills the frame: 1920 × 1080 is read as 391 × 220, not 352 × 198.
    if (full.isValid() && (full.width() > 4 * kPictureWidth || full.height() > 4 * kPictureHeight))
        reader.setScaledSize(full.scaled(QSize(int(4 * kPictureWidth), int(4 * kPictureHeight)),
                                         Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    // Few sections have pictures; a bound keeps a long session from growing.
    if (cache.size() > 256)
        cache.clear();
    // Stored even when the read failed; the lookup above relies on the null image to remember
    // that.
    cache.insert(file, Entry{modified, info.size(), image});
    return image.isNull() ? std::nullopt : std::optional<QImage>(image);
}

// MARK: GrowingTextField

GrowingTextField::GrowingTextField(TypeStyle style, ColorToken color, const QString &placeholder, QWidget *parent)
    : QPlainTextEdit(parent), style_(style), color_(color)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Words too long for a line are broken anywhere. heightForWidth() sets the same mode on its
    // own layout; if the two differ, the estimated height no longer fits the text shown.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next widget instead of putting a tab character into the notes.
    setTabChangesFocus(true);
    setPlaceholderText(placeholder);
    // As tall as its wrapped text, never stretched.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    // With no margin the first line starts at the field's top, which firstBaseline() counts on
    // when it returns the bare ascent.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    applyStyle();
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    // A line more or less is what changes the height; the document tells.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The stored height belongs to the old text.
        estimate_ = {};
        // present() raises the flag around setPlainText(), so text coming from the store is not
        // sent back to it as an edit.
        if (!presenting_)
            emit edited(toPlainText());
    });
}

void GrowingTextField::applyStyle()
{
    setFont(textStyle(style_, typeScale(this)));
    QPalette p = palette();
    p.setColor(QPalette::Text, color(color_));
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, color(ColorToken::muted));
    setPalette(p);
    // A new font changes line heights and wrapping, so the stored height no longer holds.
    estimate_ = {};
    updateGeometry();
}

void GrowingTextField::present(const QString &text)
{
    // A focused field keeps what is being typed even when the given text differs; a later call
    // after focus is lost brings it up to date. Equal text is skipped because setPlainText() would
    // reset the cursor and the undo history.
    if (hasFocus() || toPlainText() == text)
        return;
    // textChanged fires inside setPlainText(), so the flag needs to be up just for that call.
    presenting_ = true;
    setPlainText(text);
    presenting_ = false;
}

double GrowingTextField::firstBaseline() const { return QFontMetricsF(font()).ascent(); }

int GrowingTextField::heightForWidth(int width) const
{
    // At its own width the field answers with the lines it has laid out;
    // elsewhere with the same wrapping worked out on the text.
    if (width == this->width() && !toPlainText().isEmpty()) {
        // Sums the laid-out blocks. A sum of zero means nothing is laid out yet, and the estimate
        // below takes over.
        double height = 0;
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
            height += blockBoundingRect(block).height();
        if (height > 0)
            return int(std::ceil(height)) + 1;
    }
    // One width is remembered. The initial width of -1 matches no real width, so a reset estimate
    // is always worked out again.
    if (estimate_.width == width)
        return estimate_.height;
    const QString text = toPlainText();
    // An empty field is measured by its placeholder, so a hint that wraps is given room for all
    // its lines.
    QTextLayout layout(text.isEmpty() ? placeholderText() : text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    int lines = 0;
    // Keeps the line width positive even when a layout asks about a width of zero.
    const double lineWidth = std::max(1.0, double(width) - 2 * document()->documentMargin());
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    // Without any line the field still gets the height of one.
    if (lines == 0)
        height = QFontMetricsF(font()).height();
    // Rounded up with one spare pixel, as in the laid-out branch: a text height of 19.2 gives 21.
    estimate_ = {width, int(std::ceil(height)) + 1};
    return estimate_.height;
}

QSize GrowingTextField::sizeHint() const
{
    // A nominal width; layouts that honour height-for-width ask again with the real one.
    const int width = 200;
    return {width, heightForWidth(width)};
}

// The height is taken at 320, not at the minimum width of 40, where the text would wrap into many
// short lines and demand a very tall minimum.
QSize GrowingTextField::minimumSizeHint() const { return {40, heightForWidth(40 * 8)}; }

void GrowingTextField::keyPressEvent(QKeyEvent *event)
{
    // Both keys are consumed here, so no line break is typed. Giving up the focus also lets
    // present() set the text again.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextField::insertFromMimeData(const QMimeData *source)
{
    // Paste and drop both arrive here. Formatting is dropped, and the insertion raises
    // textChanged, so it is reported as an edit like typed text.
    if (source && source->hasText())
        insertPlainText(SectionEditorPresenter::singleLine(source->text()));
}

bool GrowingTextField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Text keys belong to the field, not to window shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of firing a matching shortcut.
        if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
            || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            // Shift is not in the mask, so capitals stay with the field. Combinations with Ctrl,
            // Alt or Meta go on to the base class.
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                event->accept();
                return true;
            }
        }
    }
    // The type scale is looked up through the widget, so it is read again when a property or the
    // parent changes. setFont() and setPalette() raise neither event, so applyStyle() does not
    // call itself through here.
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ParentChange)
        applyStyle();
    return QPlainTextEdit::event(event);
}

// MARK: ChipButton

ChipButton::ChipButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click does not take the focus from a field being edited.
    setFocusPolicy(Qt::TabFocus);
}

void ChipButton::setContent(const QString &text, Symbol symbol)
{
    if (text_ == text && symbol_ == symbol)
        return;
    text_ = text;
    symbol_ = symbol;
    updateGeometry();
    update();
}

QSize ChipButton::sizeHint() const
{
    // Measured with the same content and scale that paintEvent() draws, and rounded up so that a
    // fraction of a pixel is not cut off.
    const QSizeF size = Chip::measure(Chip::Content{text_, symbol_, Chip::Tone::neutral, {}, {}, {}}, typeScale(this));
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    Chip::paint(painter, Chip::Content{text_, symbol_, Chip::Tone::neutral, {}, {}, {}}, QPointF(0, 0), typeScale(this));
}

// MARK: SectionPicture

SectionPicture::SectionPicture(QWidget *parent) : QWidget(parent)
{
    setFixedSize(int(kPictureWidth), int(kPictureHeight));
    setAccessibleName(SectionEditorTexts::boardName);
}

void SectionPicture::present(const SectionEditorPresenter::Picture &picture, BoardTopic topic)
{
    // Copies of a QImage share their cache key, so an unchanged snapshot from cachedSnapshot()
    // compares equal without looking at pixels. A file read anew has a new key and is repainted.
    if (picture.kind == picture_.kind && topic == topic_ && picture.image.cacheKey() == picture_.image.cacheKey())
        return;
    picture_ = picture;
    topic_ = topic;
    update();
}

void SectionPicture::paintEvent(QPaintEvent *)
{
    if (picture_.kind == SectionEditorPresenter::Picture::Kind::none)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, kPictureWidth, kPictureHeight);
    const QPainterPath shape = roundedRectPath(frame, 8, CornerStyle::continuous);
    // The clip applies to the picture alone; it is undone before the border, whose stroke it could
    // otherwise cut.
    painter.save();
    painter.setClipPath(shape);
    if (picture_.kind == SectionEditorPresenter::Picture::Kind::snapshot) {
        // Filled with the aspect ratio kept, centred.
        const QSizeF size = QSizeF(picture_.image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // What sticks out of the frame is cut by the clip. A 391 × 220 image becomes 97.75 × 55
        // and starts at x = -4.875, losing the same strip left and right.
        const QRectF target(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(target, picture_.image);
    } else {
        BoardArt::paintBoard(painter, frame, boardSketch(topic_), false, 0.5);
    }
    painter.restore();
    paintInkBorderedStroke(painter, frame, 8, 1.5, color(ColorToken::ink));
}

// MARK: KeyPointRow

namespace {

// The small cross of a key point: all of its 18 × 18 frame answers clicks.
class CrossButton : public QAbstractButton {
public:
    explicit CrossButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(kCrossSide, kCrossSide);
        // Clicking the cross leaves the focus where it is; NotesSectionEditor::deletePoint() ends
        // the editing itself.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(SectionEditorTexts::deletePointHelp);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.setOpacity(0.6);
        const double side = symbolSide(9);
        paintSymbol(painter, Symbol::xmark, SymbolWeight::bold,
                    QRectF((width() - side) / 2, (height() - side) / 2, side, side), color(ColorToken::muted));
    }
};

} // namespace

KeyPointRow::KeyPointRow(QWidget *parent)
    : QWidget(parent),
      field_(new GrowingTextField(TypeStyle::small, ColorToken::ink, SectionEditorTexts::pointPlaceholder, this)),
      delete_(new CrossButton(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The row has no layout of its own to pass on the field's new height, so it tells the column
    // itself.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
}

// Sets the accessible names, which count from 1: position 0 is read out as "Key point 1".
void KeyPointRow::setPosition(int position)
{
    field_->setAccessibleName(SectionEditorPresenter::pointName(position));
    delete_->setAccessibleName(SectionEditorPresenter::deletePointName(position));
}

// What is left beside dot, gap and cross: a row 320 wide leaves 320 - 14 - 8 - 18 = 280. At least
// 1, so the field never gets a width of zero or less.
int KeyPointRow::fieldWidth(int width) const { return std::max(1, width - kDotColumn - kCrossGap - kCrossSide); }

int KeyPointRow::heightForWidth(int width) const
{
    // At least as tall as the cross, so a single short line does not clip it.
    return std::max(field_->heightForWidth(fieldWidth(width)), kCrossSide);
}

QSize KeyPointRow::sizeHint() const { return {320, heightForWidth(320)}; }

// Leaves 40 for the text, 80 in all.
QSize KeyPointRow::minimumSizeHint() const { return {kDotColumn + kCrossGap + kCrossSide + 40, kCrossSide}; }

void KeyPointRow::resizeEvent(QResizeEvent *event)
{
    const int w = fieldWidth(width());
    // Uses the same width as heightForWidth(), so the field's height agrees with the one the row
    // reported to its layout.
    field_->setGeometry(kDotColumn, 0, w, field_->heightForWidth(w));
    // The cross sits centred on the first line.
    const double lineMiddle = field_->firstBaseline() - QFontMetricsF(field_->font()).ascent() / 2 + 1;
    // The middle lies at half the ascent plus 1. An ascent of 20 gives 11 and puts the cross at y
    // = 2; an ascent of 14 gives 8, hence -1, which is held at 0 so the cross stays inside the
    // row.
    delete_->move(width() - kCrossSide, std::max(0, int(std::lround(lineMiddle - kCrossSide / 2.0))));
    QWidget::resizeEvent(event);
}

void KeyPointRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(ColorToken::accent));
    // The dot's bottom sits 1 point below the first baseline.
    const double bottom = field_->y() + field_->firstBaseline() + 1;
    // With the field at y = 0 and an ascent of 14 the dot spans y = 9 to 15.
    painter.drawEllipse(QRectF(0, bottom - kDotSize, kDotSize, kDotSize));
}

// MARK: NotesSectionEditor

NotesSectionEditor::NotesSectionEditor(AppModel &model, LectureStore &store, Scheduler &, const QString &lectureId,
                                       const NotesSection &section, bool showsSnapshot, std::function<void()> watch,
                                       QWidget *parent)
    : QWidget(parent),
      model_(model),
      store_(store),
      lectureId_(QUuid(lectureId)),
      sectionId_(section.id),
      showsSnapshot_(showsSnapshot),
      watchAction_(std::move(watch))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    picture_ = new SectionPicture;
    header->addWidget(picture_, 0, Qt::AlignTop);
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(8);
    heading_ = new GrowingTextField(TypeStyle::h3, ColorToken::ink, SectionEditorTexts::headingPlaceholder);
    heading_->setAccessibleName(SectionEditorTexts::headingName);
    titleColumn->addWidget(heading_);
    watch_ = new ChipButton;
    titleColumn->addWidget(watch_, 0, Qt::AlignLeft);
    header->addLayout(titleColumn, 1);
    delete_ = new IconButton(Symbol::trash, QString(), true, 28);
    header->addWidget(delete_, 0, Qt::AlignTop);
    column->addLayout(header);

    points_ = new QVBoxLayout;
    points_->setSpacing(6);
    column->addLayout(points_);

    auto *card = new Card(content, 16, false, false, 18);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(heading_, &GrowingTextField::edited, this, &NotesSectionEditor::editHeading);
    connect(watch_, &QAbstractButton::clicked, this, [this] {
        // The caller's action replaces the switch to the video tab; it does not run in addition to
        // it.
        if (watchAction_)
            watchAction_();
        else
            model_.setDetailTab(DetailTab::video);
    });
    // Nothing is removed here: the click just leaves a pending delete request in the model.
    connect(delete_, &QAbstractButton::clicked, this,
            [this] { model_.setPendingDelete(DeleteRequest::ofSection(sectionId_, lectureId_)); });

    // Comes last because present() uses the widgets made above. If the store no longer has the
    // lecture, the card still shows the texts of the section it was given.
    if (const auto lecture = store_.lecture(lectureId_))
        present(*lecture, section);
    else
        present(Lecture{}, section);
}

void NotesSectionEditor::present(const Lecture &lecture, const NotesSection &section)
{
    // On the first call section_ is a default section. Comparing with it could find equal values
    // and leave the chip or the delete button without its text, so the first call sets everything.
    const bool first = !presented_;
    const NotesSection previous = std::exchange(section_, section);
    presented_ = true;
    folder_ = lecture.folder;
    heading_->present(section.heading);
    if (first || previous.start != section.start || previous.end != section.end) {
        watch_->setContent(SectionEditorPresenter::watchText(section), Symbol::playFill);
        watch_->setAccessibleName(SectionEditorPresenter::watchName(section));
    }
    if (first || previous.heading != section.heading)
        delete_->setLabel(SectionEditorPresenter::deleteSectionName(section));
    const auto picture = SectionEditorPresenter::picture(lecture, section, showsSnapshot_);
    picture_->present(picture, section.topic);
    picture_->setVisible(picture.kind != SectionEditorPresenter::Picture::Kind::none);
    // Must come before the loop: it makes the rows match the key points one to one, so every index
    // below is valid.
    setPointCount(int(section.keyPoints.size()));
    for (int i = 0; i < int(rows_.size()); ++i)
        rows_[std::size_t(i)]->field()->present(section.keyPoints.at(i));
}

void NotesSectionEditor::setShowsSnapshot(bool shows)
{
    if (shows == showsSnapshot_)
        return;
    showsSnapshot_ = shows;
    // Draws the section last presented, with a freshly read lecture. If the lecture is gone, the
    // new setting is kept and takes effect at the next present().
    if (const auto lecture = store_.lecture(lectureId_))
        present(*lecture, section_);
}

void NotesSectionEditor::setPointCount(int count)
{
    // Rows leave from the end, because each row's connections hold the position it was made with.
    // After the first of three points is deleted, the third row goes and present() moves the texts
    // up into the other two.
    while (int(rows_.size()) > count) {
        KeyPointRow *row = rows_.back();
        rows_.pop_back();
        points_->removeWidget(row);
        delete row;
    }
    while (int(rows_.size()) < count) {
        // Captured by value below and fixed for the row's life; a row must therefore stay at its
        // index in rows_.
        const int position = int(rows_.size());
        auto *row = new KeyPointRow;
        row->setPosition(position);
        connect(row->field(), &GrowingTextField::edited, this,
                [this, position](const QString &text) { editPoint(position, text); });
        connect(row->deleteButton(), &QAbstractButton::clicked, this, [this, position] { deletePoint(position); });
        points_->addWidget(row);
        rows_.push_back(row);
    }
}

void NotesSectionEditor::editHeading(const QString &text)
{
    const QUuid section = sectionId_;
    // Checked before the update, so that typing into a card whose section is gone causes no write
    // to the store.
    if (!storedSection(store_, lectureId_, section))
        return;
    store_.update(lectureId_, [&](Lecture &lecture) {
        // Looked up by id in the lecture being changed, since the section's index may have moved
        // since the card was made.
        for (NotesSection &s : lecture.sections)
            if (s.id == section) {
                s.heading = text;
                return;
            }
    });
}

void NotesSectionEditor::editPoint(int position, const QString &text)
{
    const QUuid section = sectionId_;
    // A point removed meanwhile is not written back into a shorter list.
    const auto stored = storedSection(store_, lectureId_, section);
    if (!stored || position < 0 || position >= stored->keyPoints.size())
        return;
    store_.update(lectureId_, [&](Lecture &lecture) {
        for (NotesSection &s : lecture.sections)
            if (s.id == section) {
                // Checked again on the list actually written, because the test above looked at a
                // separate copy and indexing past the end is not allowed.
                if (position >= 0 && position < s.keyPoints.size())
                    s.keyPoints[position] = text;
                return;
            }
    });
}

void NotesSectionEditor::deletePoint(int position)
{
    // present() skips a focused field. With points A, B, C and the cursor in the first, deleting A
    // would otherwise leave "A" showing in the row that now stands for B.
    if (QWidget *focused = window()->focusWidget())
        focused->clearFocus();
    model_.deleteKeyPoint(position, sectionId_, lectureId_);
}

} // namespace qs
