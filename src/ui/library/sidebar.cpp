/*
 * Draws the window's side column: a wordmark, one button per section with an optional count, and a
 * foot that shows saving, a running recording or neither. Presenter functions derive the labels,
 * counts and foot from the store and the model. Sidebar::refresh gathers them into one State and
 * touches the widgets when that state is accepted as new. A click writes the section to the model,
 * and the selection comes back through refresh, so the buttons hold no choice of their own. The
 * recording block listens to the model directly, because the elapsed time is not part of State.
 */
#include "ui/library/sidebar.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "library/format.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/board_art.h"
#include "ui/kit/link_button.h"
#include "ui/kit/text_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

namespace SidebarPresenter {

QString label(SidebarItem item)
{
    switch (item) {
    case SidebarItem::library: return QStringLiteral("Library");
    case SidebarItem::notes: return QStringLiteral("Notes");
    case SidebarItem::reels: return QStringLiteral("Reels");
    case SidebarItem::settings: return QStringLiteral("Settings");
    }
    return {};
}

Symbol icon(SidebarItem item)
{
    switch (item) {
    case SidebarItem::library: return Symbol::booksVertical;
    case SidebarItem::notes: return Symbol::docText;
    case SidebarItem::reels: return Symbol::rectanglePortraitOnRectanglePortrait;
    case SidebarItem::settings: return Symbol::gearshape;
    }
    return Symbol::booksVertical;
}

// No value means the item has no count at all, while 0 means it has one that is empty. Settings is
// tested first, so it stays without a count even when the empty library is shown.
std::optional<int> count(SidebarItem item, const LectureStore &store, bool showsEmptyLibrary)
{
    if (item == SidebarItem::settings)
        return std::nullopt;
    if (showsEmptyLibrary)
        return 0;
    switch (item) {
    case SidebarItem::library: return int(store.lectures().size());
    case SidebarItem::notes: return int(store.lecturesWithNotes().size());
    // Adds up the reels of all lectures whatever their keep decision, so discarded ones count too.
    // Lectures with 2, 0 and 3 reels give 5.
    case SidebarItem::reels: {
        int reels = 0;
        for (const Lecture &lecture : store.lectures())
            reels += int(lecture.reels.size());
        return reels;
    }
    case SidebarItem::settings: break;
    }
    return std::nullopt;
}

// A count of zero is still part of the name, as in "Notes, 0", although countText leaves it out of
// the drawing.
QString accessibleName(SidebarItem item, std::optional<int> count)
{
    if (!count)
        return label(item);
    return label(item) + QStringLiteral(", ") + QString::number(*count);
}

std::optional<QString> countText(std::optional<int> count)
{
    // Zero draws no number, just like a missing count.
    if (!count || *count < 1)
        return std::nullopt;
    return QString::number(*count);
}

// Paused shares the status block with recording, so pausing does not hide the Stop link. Phases
// not named here leave the foot empty.
SidebarFoot foot(const RecordingPhase &phase)
{
    switch (phase.kind) {
    case RecordingPhase::Kind::saving: return SidebarFoot::saving;
    case RecordingPhase::Kind::recording:
    case RecordingPhase::Kind::paused: return SidebarFoot::status;
    default: return SidebarFoot::none;
    }
}

QString statusTitle(const RecordingPhase &phase)
{
    // Any phase but paused reads as recording; Sidebar shows the block in these two phases alone.
    return phase.is(RecordingPhase::Kind::paused) ? SidebarTexts::paused : SidebarTexts::recording;
}

} // namespace SidebarPresenter

namespace {

constexpr double kRowHeight = 36;
constexpr double kRowPadding = 12;
constexpr double kRowSpacing = 12;
constexpr double kIconFrame = 20;
constexpr double kIconSize = 14;
constexpr double kSelectedBorder = 2;

// Text with its digits set in cells as wide as the widest digit, so a running
// time does not wobble.
double digitCellWidth(const QFontMetricsF &metrics)
{
    double widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    return widest;
}

// The origin is a baseline point, passed by value so that it can move along the text. Each
// character is drawn separately.
void drawMonospaced(QPainter &painter, QPointF origin, const QString &text, const QFontMetricsF &metrics)
{
    const double cell = digitCellWidth(metrics);
    for (QChar c : text) {
        const double advance = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            // Centres the digit in its cell. With cells of 8, a digit 5 wide is drawn 1.5 further
            // right and the next character still starts 8 on. Other characters, such as a colon,
            // keep their own width.
            painter.drawText(QPointF(origin.x() + (cell - advance) / 2, origin.y()), QString(c));
            origin.rx() += cell;
        } else {
            painter.drawText(origin, QString(c));
            origin.rx() += advance;
        }
    }
}

} // namespace

SidebarButton::SidebarButton(SidebarItem item, std::optional<int> count, bool selected, QWidget *parent)
    : QAbstractButton(parent), item_(item), count_(count), selected_(selected)
{
    setAccessibleRole(this, AccessibleRole::selectableButton);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button's text is what sizeHint measures and paintEvent elides.
    setText(SidebarPresenter::label(item));
    updateAccessibility();
}

void SidebarButton::setCount(std::optional<int> count)
{
    // An unchanged count causes no repaint and no new accessible name.
    if (count == count_)
        return;
    count_ = count;
    updateAccessibility();
    update();
}

void SidebarButton::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    updateAccessibility();
    update();
}

void SidebarButton::updateAccessibility()
{
    setAccessibleName(SidebarPresenter::accessibleName(item_, count_));
    // Has to come before setChecked, which does nothing on a button that is not checkable. The
    // painting reads selected_, not the checked state.
    setCheckable(true);
    setChecked(selected_);
}

QSize SidebarButton::sizeHint() const
{
    const double scale = typeScale(this);
    // Measures in the selected face whatever the state, so selecting a row does not change its
    // hint. A label 50 wide gives 24 + 20 + 12 + 50 = 106; the count is not included.
    const QFontMetricsF label(textStyle(TypeStyle::bodySemibold, scale));
    const double width = 2 * kRowPadding + kIconFrame + kRowSpacing + label.horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(kRowHeight));
}

// Room for the icon and the padding; a label that does not fit is elided when painted.
QSize SidebarButton::minimumSizeHint() const { return QSize(int(2 * kRowPadding + kIconFrame), int(kRowHeight)); }

bool SidebarButton::hitButton(const QPoint &pos) const
{
    // Limits clicks to the pill shape, so the corners outside its round ends do not react. Adding
    // half a pixel tests the middle of the pixel rather than its corner.
    return roundedRectPath(QRectF(rect()), height() / 2.0).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SidebarButton::enterEvent(QEnterEvent *event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarButton::leaveEvent(QEvent *event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF box(rect());
    // Selection goes before hovering, so a selected row looks the same under the pointer.
    if (selected_)
        paintInkBordered(painter, box, Palette::highlight(), box.height() / 2, kSelectedBorder, Palette::onHighlight());
    else if (hovering_)
        paintInkBorderedFill(painter, box, Palette::background(), box.height() / 2);

    const QColor foreground = selected_ ? Palette::onHighlight() : Palette::ink();
    const double scale = typeScale(this);
    double x = kRowPadding;
    const double iconSide = symbolSide(kIconSize);
    // The symbol is centred in a frame of fixed width, so the labels of all rows start at the same
    // x.
    paintSymbol(painter, SidebarPresenter::icon(item_), SymbolWeight::medium,
                QRectF(x + (kIconFrame - iconSide) / 2, (box.height() - iconSide) / 2, iconSide, iconSide), foreground);
    x += kIconFrame + kRowSpacing;

    // The count is placed first, from the right, and the label gets what remains. In a row 200
    // wide, a number 10 wide starts at 178 and moves the limit to 166; the label starts at 44 and
    // has 122.
    double right = box.width() - kRowPadding;
    if (const auto number = SidebarPresenter::countText(count_)) {
        const QFont font = textStyle(TypeStyle::captionSemibold, scale);
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(*number);
        painter.setFont(font);
        painter.setPen(selected_ ? Palette::onHighlight() : Palette::muted());
        // Puts the baseline where ascent and descent are centred together. In a row 36 high with
        // ascent 12 and descent 4 it is 22, so the text spans 10 to 26.
        painter.drawText(QPointF(right - width, (box.height() + metrics.ascent() - metrics.descent()) / 2), *number);
        right -= width + kRowSpacing;
    }
    const QFont font = textStyle(selected_ ? TypeStyle::bodySemibold : TypeStyle::bodyMedium, scale);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(foreground);
    // The lower bound of 0 keeps a very narrow row from passing a negative width to the elision.
    painter.drawText(QPointF(x, (box.height() + metrics.ascent() - metrics.descent()) / 2),
                     metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, right - x)));
    if (hasFocus())
        paintFocusRing(painter, box, true, box.height() / 2);
}

namespace {

constexpr double kStatusPadding = 12;
constexpr double kStatusSpacing = 8;
constexpr double kDot = 8;

} // namespace

RecordingSidebarStatus::RecordingSidebarStatus(AppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), stop_(new LinkButton(SidebarTexts::stop, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(stop_, &QAbstractButton::clicked, this, [this] { model_.stopRecording(); });
    // Only this block follows the running time; nothing else of the window repaints.
    connect(&model_, &AppModel::elapsedChanged, this, &RecordingSidebarStatus::refresh);
    connect(&model_, &AppModel::phaseChanged, this, &RecordingSidebarStatus::refresh);
    refresh();
}

QString RecordingSidebarStatus::title() const { return SidebarPresenter::statusTitle(model_.phase()); }

// Runs on each change of the time or the phase. The accessible name and the drawn texts are
// compared separately, and a signal that changes neither text causes no repaint.
void RecordingSidebarStatus::refresh()
{
    const QString time = Format::duration(model_.elapsed());
    const QString name = title() + QStringLiteral(", ") + time;
    if (accessibleName() != name)
        setAccessibleName(name);
    const QString shown = title();
    if (time == time_ && shown == shownTitle_)
        return;
    time_ = time;
    shownTitle_ = shown;
    update();
}

QSize RecordingSidebarStatus::sizeHint() const
{
    const QFontMetricsF metrics(textStyle(TypeStyle::smallSemibold, typeScale(this)));
    // The taller of the title's line and the Stop link sets the height, plus padding above and
    // below: 17 and 20 give 20 + 24 = 44.
    const int height = int(std::ceil(std::max(metrics.height(), double(stop_->sizeHint().height())) + 2 * kStatusPadding));
    // The 32 stands for the sidebar's left and right margins of 16 each, set in Sidebar's
    // constructor.
    return QSize(Sidebar::kWidth - 32, height);
}

QSize RecordingSidebarStatus::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void RecordingSidebarStatus::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF box(rect());
    paintInkBordered(painter, box, Palette::background(), 12, 1.5, Palette::ink());
    const double middle = box.height() / 2;
    double x = kStatusPadding;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::danger());
    painter.drawEllipse(QRectF(x, middle - kDot / 2, kDot, kDot));
    x += kDot + kStatusSpacing;

    const double scale = typeScale(this);
    const QFont titleFont = textStyle(TypeStyle::smallSemibold, scale);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(Palette::ink());
    const QString name = title();
    painter.drawText(QPointF(x, middle + (titleMetrics.ascent() - titleMetrics.descent()) / 2), name);
    // The time follows the title's measured width, so it moves when the title switches between
    // recording and paused.
    x += titleMetrics.horizontalAdvance(name) + kStatusSpacing;

    const QFont timeFont = textStyle(TypeStyle::small, scale);
    const QFontMetricsF timeMetrics(timeFont);
    painter.setFont(timeFont);
    painter.setPen(Palette::muted());
    // Draws the text cached by refresh, so the digits shown are those that were last compared
    // there.
    drawMonospaced(painter, QPointF(x, middle + (timeMetrics.ascent() - timeMetrics.descent()) / 2), time_,
                   timeMetrics);

    const QSize stop = stop_->sizeHint();
    // The block has no layout, so the link is placed by hand against the right padding. In a box
    // 200 wide, a link 30 wide goes to 200 - 12 - 30 = 158.
    stop_->setGeometry(int(box.width() - kStatusPadding - stop.width()), int((box.height() - stop.height()) / 2),
                       stop.width(), stop.height());
}

Sidebar::Sidebar(AppModel &model, LectureStore &store, QWidget *account, QWidget *parent)
    : QWidget(parent), model_(model), store_(store)
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 52, 16, 16);
    column->setSpacing(4);

    auto *wordmark = new Wordmark(19, this);
    auto *wordmarkRow = new QHBoxLayout;
    wordmarkRow->setContentsMargins(8, 0, 0, 24);
    wordmarkRow->addWidget(wordmark);
    wordmarkRow->addStretch();
    column->addLayout(wordmarkRow);

    for (size_t i = 0; i < allSidebarItems.size(); ++i) {
        const SidebarItem item = allSidebarItems[i];
        // Buttons start without a count or selection; the refresh at the end of the constructor
        // fills in both.
        auto *button = new SidebarButton(item, std::nullopt, false, this);
        // The item is captured by value because the loop variable ends with its pass. gate_ does
        // not exist yet at this point, which is fine since the lambda reads it on a click.
        connect(button, &QAbstractButton::clicked, this, [this, item] {
            // Clears the open lecture as well, so choosing a section leaves any lecture that was
            // open.
            model_.setOpenLectureID(std::nullopt);
            model_.setSidebar(item);
            // The selection shows at once, whatever the gate does.
            gate_->flush();
        });
        column->addWidget(button);
        // Stored at the item's index in allSidebarItems; refresh relies on both arrays having the
        // same order.
        buttons_[i] = button;
    }
    column->addStretch(1);

    saving_ = new TextLabel(SidebarTexts::saving, TypeStyle::smallSemibold, ColorToken::muted, this);
    saving_->setWrap(TextBlock::Wrap::singleLine);
    column->addWidget(saving_);
    column->addSpacing(4); // the element spacing and 4 more make the 8 below
    status_ = new RecordingSidebarStatus(model_, this);
    column->addWidget(status_);
    column->addSpacing(4);
    // The account widget is optional. When given, it becomes a child of the sidebar and so is
    // deleted with it.
    if (account) {
        account->setParent(this);
        column->addWidget(account);
        column->addSpacing(4);
    }

    // Created after the widgets that refresh writes to. The direct call below fills them without
    // waiting for a signal.
    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::sidebarChanged);
    gate_->watch(&model_, &AppModel::showsEmptyLibraryChanged);
    gate_->watch(&model_, &AppModel::phaseChanged);
    refresh();
}

SidebarButton *Sidebar::button(SidebarItem item) const
{
    for (SidebarButton *button : buttons_)
        if (button->item() == item)
            return button;
    // Reached when no button carries the item.
    return nullptr;
}

void Sidebar::refresh()
{
    State state;
    for (size_t i = 0; i < allSidebarItems.size(); ++i)
        state.counts[i] = SidebarPresenter::count(allSidebarItems[i], store_, model_.showsEmptyLibrary());
    state.selected = model_.sidebar();
    state.foot = SidebarPresenter::foot(model_.phase());
    // Collecting the whole state first lets one comparison decide; a false result ends the refresh
    // before a widget is touched.
    if (!presented_.update(state))
        return;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setCount(state.counts[i]);
        buttons_[i]->setSelected(allSidebarItems[i] == state.selected);
    }
    // The foot has a single value, so the saving text and the status block are never both made
    // visible, and for none both are hidden.
    saving_->setVisible(state.foot == SidebarFoot::saving);
    status_->setVisible(state.foot == SidebarFoot::status);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::surface());
}

} // namespace qs
