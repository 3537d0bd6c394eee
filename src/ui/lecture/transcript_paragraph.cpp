/*
 * Lays out and paints one paragraph, a time followed by words and pauses, as a single widget
 * rather than one per token. measure() stores sizes for the current type scale, and layoutFor()
 * flows them into cached rectangles that painting, hit testing and accessibility share.
 * setPosition() picks the current word and drops that cache, because the word's padding changes
 * its row. Clicks and accessible presses both end in activateTime() or activateToken(), which emit
 * seekRequested. The text measurements are cached in unlocked statics shared by all paragraphs, so
 * this code belongs on the GUI thread.
 */
#include "ui/lecture/transcript_paragraph.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "library/format.h"
#include "ui/kit/caption_line.h"
#include "ui/kit/flow_layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace qs {

namespace {

constexpr double kCurrentPadding = 3;
constexpr double kPausePadding = 6;
constexpr double kPauseHeight = 20;
constexpr double kPauseStroke = 1.5;
constexpr double kHighlightRadius = 4;

// One decimal with a point, whatever the locale.
QString oneDecimal(double value)
{
    // NaN and infinity are written as 0.0.
    return QString::number(std::isfinite(value) ? value : 0.0, 'f', 1);
}

QFont tokenFont(TypeStyle style, double scale)
{
    return textStyle(style, scale);
}

// The returned reference stays valid while further entries are added: std::map does not move its
// nodes, and nothing is erased here.
const QFontMetricsF &metricsOf(TypeStyle style, double scale)
{
    static std::map<std::pair<int, double>, QFontMetricsF> metrics;
    auto m = metrics.find({int(style), scale});
    // QFontMetricsF has no default constructor, so operator[] can't be used to fill the map.
    if (m == metrics.end())
        m = metrics.emplace(std::pair{int(style), scale}, QFontMetricsF(tokenFont(style, scale))).first;
    return m->second;
}

// Advances are measured once per text, style and scale for the whole process:
// a long transcript repeats most of its words.
double advance(TypeStyle style, double scale, const QString &text)
{
    struct Key {
        int style;
        double scale;
        QString text;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const { return qHash(k.text) ^ (size_t(k.style) << 8) ^ qHash(k.scale); }
    };
    static std::unordered_map<Key, double, KeyHash> cache;
    const Key key{int(style), scale, text};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const double width = metricsOf(style, scale).horizontalAdvance(text);
    // A bound on what many long transcripts can add up to; measuring again is cheap.
    if (cache.size() >= 100'000)
        cache.clear();
    // The width is returned by value, unlike in metricsOf(), because the clear above can drop any
    // entry.
    cache.emplace(key, width);
    return width;
}

// Measuring and painting both go through styleOf() and shownText(). If one of them chose
// differently, the text would no longer fit its box.
TypeStyle styleOf(const TranscriptToken &token, CaptionScript script)
{
    return token.isWord() ? TranscriptText::wordStyle(script, token.text) : TypeStyle::captionSemibold;
}

QString shownText(const TranscriptToken &token)
{
    return token.isWord() ? token.text : TranscriptText::pauseText(token.duration);
}

} // namespace

namespace TranscriptText {

// Both conditions are needed: a Latin word in a Hindi transcript keeps the body style.
TypeStyle wordStyle(CaptionScript script, const QString &text)
{
    return script == CaptionScript::hindi && OutlinedText::hasDevanagari(text) ? TypeStyle::devanagari
                                                                               : TypeStyle::body;
}

// A duration of 1.24 gives "pause 1.2s".
QString pauseText(double duration)
{
    return QStringLiteral("pause ") + oneDecimal(duration) + QStringLiteral("s");
}

QString accessibleName(const TranscriptToken &token)
{
    if (!token.isWord())
        return QStringLiteral("Pause, ") + oneDecimal(token.duration) + QStringLiteral(" seconds");
    return token.isFiller ? token.text + QStringLiteral(", filler word") : token.text;
}

QString accessibleHint(const TranscriptToken &token)
{
    return token.isWord() ? QStringLiteral("Seek to ") + Format::duration(token.start) : QString();
}

QString jumpLabel(double start)
{
    return QStringLiteral("Jump to ") + Format::duration(start);
}

} // namespace TranscriptText

// The tokens must be sorted by start, as the binary search relies on it. The end is exclusive, and
// a pause or a gap gives nullopt. With words at 1.0–1.4 and 1.6–2.0, position 1.4 gives nothing
// and 1.6 gives index 1.
std::optional<int> currentToken(const QList<TranscriptToken> &tokens, double position)
{
    // The last token that starts at or before the position; a later word can
    // only start after it, so no other word can hold the position.
    const auto after = std::upper_bound(tokens.begin(), tokens.end(), position,
                                        [](double p, const TranscriptToken &t) { return p < t.start; });
    if (after == tokens.begin())
        return std::nullopt;
    const auto candidate = after - 1;
    if (!candidate->isWord() || !(position < candidate->end))
        return std::nullopt;
    return int(candidate - tokens.begin());
}

void paintDashedUnderline(QPainter &painter, double left, double right, double baseline, double descent)
{
    QPen pen(Palette::muted(), 1);
    pen.setDashPattern({2.0, 2.0});
    // Qt's default square cap would lengthen each dash by half the pen width at both ends and so
    // halve the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(pen);
    // Half the descent, but at least 1.5 below the baseline: a descent of 5 gives 2.5, a descent
    // of 2 gives 1.5.
    const double y = baseline + std::max(1.5, descent * 0.5);
    painter.drawLine(QPointF(left, y), QPointF(right, y));
    painter.restore();
}

namespace {

class ParagraphAccessible;

// One token (or the time, index −1) of a paragraph for assistive technology.
class TokenAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TokenAccessible(TranscriptParagraphView *paragraph, int index) : paragraph_(paragraph), index_(index) {}

    // Index −1 passes as well, being below any size. The QPointer turns null when the paragraph is
    // destroyed, so an interface that is still held then reports itself invalid.
    bool isValid() const override { return paragraph_ && index_ < int(paragraph_->tokens().size()); }
    // Having no QObject, a token can't be looked up through one; ParagraphAccessible registers the
    // interface and keeps its id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return paragraph_ ? paragraph_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(paragraph_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (index_ < 0)
            return t == QAccessible::Name ? TranscriptText::jumpLabel(paragraph_->start()) : QString();
        const TranscriptToken &token = paragraph_->tokens()[index_];
        switch (t) {
        case QAccessible::Name: return TranscriptText::accessibleName(token);
        case QAccessible::Help:
        case QAccessible::Description: return TranscriptText::accessibleHint(token);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRectF r = index_ < 0 ? paragraph_->timeRect() : paragraph_->tokenRect(index_);
        return QRect(paragraph_->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            s.invalid = true;
        else if (!paragraph_->isVisible())
            s.invisible = true;
        // The word reported as selected is the one the painting highlights.
        if (index_ >= 0 && paragraph_ && paragraph_->current() == index_)
            s.selected = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (!isValid() || name != pressAction())
            return;
        if (index_ < 0)
            paragraph_->activateTime();
        else
            paragraph_->activateToken(index_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TranscriptParagraphView> paragraph_;
    int index_;
};

// The paragraph as a group of buttons: the time, then every token. Children
// are made when first asked for and live as long as this interface.
class ParagraphAccessible : public QAccessibleWidget {
public:
    explicit ParagraphAccessible(TranscriptParagraphView *paragraph)
        : QAccessibleWidget(paragraph, QAccessible::Grouping)
    {
    }
    // The token interfaces were handed to Qt's registry in child(), so they are deleted through it
    // by id, not with delete.
    ~ParagraphAccessible() override
    {
        for (const auto &[index, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // One more than the tokens: child 0 is the time and child i + 1 is token i. It is 0 once the
    // widget is gone.
    int childCount() const override { return paragraph() ? int(paragraph()->tokens().size()) + 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The same interface is returned each time, which lets indexOfChild() find a child by
        // comparing pointers.
        if (auto it = children_.find(index); it != children_.end())
            return QAccessible::accessibleInterface(it->second);
        auto *child = new TokenAccessible(paragraph(), index - 1);
        children_[index] = QAccessible::registerAccessibleInterface(child);
        return child;
    }
    // Knows only children that child() has already made; any other interface gives −1.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[index, id] : children_)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!paragraph())
            return nullptr;
        const QPointF local = paragraph()->mapFromGlobal(QPoint(x, y));
        if (paragraph()->timeRect().contains(local))
            return child(0);
        if (const auto token = paragraph()->tokenAt(local))
            return child(*token + 1);
        return nullptr;
    }

private:
    // The cast holds because paragraphFactory() creates this interface only for a
    // TranscriptParagraphView.
    TranscriptParagraphView *paragraph() const { return static_cast<TranscriptParagraphView *>(widget()); }
    mutable std::map<int, QAccessible::Id> children_;
};

// Returning nullptr for any other class lets Qt go on to its other factories.
QAccessibleInterface *paragraphFactory(const QString &, QObject *object)
{
    if (auto *paragraph = qobject_cast<TranscriptParagraphView *>(object))
        return new ParagraphAccessible(paragraph);
    return nullptr;
}

void installParagraphFactory()
{
    // A static's initializer runs once, so the factory is installed a single time however many
    // paragraphs are made.
    static const bool installed = [] {
        QAccessible::installFactory(paragraphFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

TranscriptParagraphView::TranscriptParagraphView(double start, QList<TranscriptToken> tokens, CaptionScript script,
                                                 QWidget *parent)
    : QWidget(parent), start_(start), tokens_(std::move(tokens)), script_(script)
{
    installParagraphFactory();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the parent layout would not ask heightForWidth(), and the height would not
    // follow the wrapping.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(Format::duration(start_));
    measure();
}

TranscriptParagraphView::~TranscriptParagraphView() = default;

// Const because the size queries call it; it fills caches only. Sizes are taken at rest, without
// the current word's padding. A pause whose text is 40 wide becomes 52 by 20, with 6 of padding on
// each side.
void TranscriptParagraphView::measure() const
{
    scale_ = typeScale(this);
    const QString time = Format::duration(start_);
    const QFontMetricsF &timeMetrics = metricsOf(TypeStyle::captionSemibold, scale_);
    timeSize_ = QSizeF(advance(TypeStyle::captionSemibold, scale_, time), timeMetrics.height());
    restSizes_.clear();
    restSizes_.reserve(size_t(tokens_.size()));
    for (const TranscriptToken &token : tokens_) {
        const TypeStyle style = styleOf(token, script_);
        const double width = advance(style, scale_, shownText(token));
        if (token.isWord())
            restSizes_.emplace_back(width, metricsOf(style, scale_).height());
        else
            restSizes_.emplace_back(width + 2 * kPausePadding, kPauseHeight);
    }
    // The old rectangles were built from the old sizes, so they must go with them.
    layout_ = Layout{};
}

const TranscriptParagraphView::Layout &TranscriptParagraphView::layoutFor(double width) const
{
    // The type scale is read from the tree, which may change after construction.
    if (typeScale(this) != scale_)
        measure();
    // Only one width is remembered. This test has to follow the scale check, since measure()
    // resets the layout.
    if (layout_.width == width)
        return layout_;
    const double top = timeSize_.height() + kTimeSpacing;
    const QSizeF flow = flowSize(restSizes_, kTokenSpacing, kLineSpacing, width);
    layout_.width = width;
    // Without tokens the height is the time's alone, with no spacing below it.
    layout_.height = restSizes_.empty() ? timeSize_.height() : top + flow.height();
    // The rectangles keep the order of the sizes, so one index means the same token in tokens_,
    // restSizes_ and rects.
    layout_.rects = flowPlace(restSizes_, kTokenSpacing, kLineSpacing, FlowAlignment::leading,
                              QRectF(0, top, width, flow.height()));
    padCurrent(width);
    return layout_;
}

// Rows are broken at the words' own widths, so a moving highlight never
// changes the paragraph's height and never moves another paragraph. The
// current word's padding pushes the rest of its row when the row has room,
// and reaches into the gaps around it otherwise.
void TranscriptParagraphView::padCurrent(double width) const
{
    if (!current_)
        return;
    const size_t index = size_t(*current_);
    // Uses the sizes, spacing and width the rectangles were placed with, so these rows are the
    // ones on screen.
    for (const FlowRow &row : flowRows(restSizes_, kTokenSpacing, width)) {
        if (std::find(row.indices.begin(), row.indices.end(), int(index)) == row.indices.end())
            continue;
        const double right = layout_.rects[size_t(row.indices.back())].right();
        // At width 300, a row ending at 290 has room for 6 more: the word widens by 6 and the
        // words after it move right by 6. A row ending at 296 would reach 302, so the word grows
        // by 3 on each side where it stands.
        if (right + 2 * kCurrentPadding <= width) {
            layout_.rects[index].setWidth(layout_.rects[index].width() + 2 * kCurrentPadding);
            for (int i : row.indices)
                if (size_t(i) > index)
                    layout_.rects[size_t(i)].translate(2 * kCurrentPadding, 0);
        } else {
            // The left edge moves out by the same padding paintEvent() adds before the text, so
            // the text itself stays put.
            layout_.rects[index].adjust(-kCurrentPadding, 0, kCurrentPadding, 0);
        }
        return;
    }
}

// Returns whether the current word changed. Only then are the layout dropped and a repaint asked
// for; the height stays the same, so updateGeometry() is not needed.
bool TranscriptParagraphView::setPosition(double position)
{
    position_ = position;
    const std::optional<int> next = currentToken(tokens_, position);
    if (next == current_)
        return false;
    current_ = next;
    layout_ = Layout{};
    update();
    return true;
}

QRectF TranscriptParagraphView::timeRect() const
{
    return QRectF(QPointF(0, 0), timeSize_);
}

QRectF TranscriptParagraphView::tokenRect(int index) const
{
    const Layout &l = layout();
    return index >= 0 && size_t(index) < l.rects.size() ? l.rects[size_t(index)] : QRectF();
}

// QRectF::contains counts the edges as inside, so where two boxes touch, the earlier token wins.
std::optional<int> TranscriptParagraphView::tokenAt(const QPointF &point) const
{
    const Layout &l = layout();
    for (size_t i = 0; i < l.rects.size(); ++i)
        if (l.rects[i].contains(point))
            return int(i);
    return std::nullopt;
}

// Three outcomes: −1 for the time, an index from 0 for a token, nullopt for empty space.
std::optional<int> TranscriptParagraphView::hitTarget(const QPointF &point) const
{
    if (timeRect().contains(point))
        return -1;
    return tokenAt(point);
}

void TranscriptParagraphView::activateTime()
{
    emit seekRequested(start_);
}

// Pauses seek as well, to their own start. An index out of range does nothing.
void TranscriptParagraphView::activateToken(int index)
{
    if (index >= 0 && index < tokens_.size())
        emit seekRequested(tokens_[index].start);
}

QSize TranscriptParagraphView::sizeHint() const
{
    if (typeScale(this) != scale_)
        measure();
    const QSizeF open = flowSize(restSizes_, kTokenSpacing, kLineSpacing, std::nullopt);
    const double width = std::max(open.width(), timeSize_.width());
    return QSize(int(std::ceil(std::min(width, 352.0))), heightForWidth(int(std::ceil(std::min(width, 352.0)))));
}

QSize TranscriptParagraphView::minimumSizeHint() const
{
    if (typeScale(this) != scale_)
        measure();
    return QSize(int(std::ceil(timeSize_.width())), int(std::ceil(timeSize_.height())));
}

// Rounded up, as cutting the fraction would clip the last row. A trial width goes through the same
// cache and replaces the stored layout.
int TranscriptParagraphView::heightForWidth(int width) const
{
    return int(std::ceil(layoutFor(width).height));
}

void TranscriptParagraphView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF dirty = event->rect();
    const Layout &l = layout();

    if (timeRect().intersects(dirty)) {
        painter.setFont(tokenFont(TypeStyle::captionSemibold, scale_));
        painter.setPen(Palette::muted());
        painter.drawText(QPointF(0, metricsOf(TypeStyle::captionSemibold, scale_).ascent()),
                         Format::duration(start_));
    }

    // Empty at first because the painter may still hold the time's font; the first token drawn
    // then sets its own.
    std::optional<TypeStyle> fontStyle;
    for (size_t i = 0; i < l.rects.size(); ++i) {
        const QRectF &box = l.rects[i];
        // Only the vertical extent is tested, so tokens beside the dirty area in the same row are
        // painted too.
        if (box.bottom() < dirty.top() || box.top() > dirty.bottom())
            continue;
        const TranscriptToken &token = tokens_[qsizetype(i)];
        const TypeStyle style = styleOf(token, script_);
        if (fontStyle != style) {
            painter.setFont(tokenFont(style, scale_));
            fontStyle = style;
        }
        const QFontMetricsF &metrics = metricsOf(style, scale_);
        const QString text = shownText(token);
        if (token.isWord()) {
            const bool isCurrent = current_ == int(i);
            if (isCurrent) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Palette::highlight());
                painter.drawPath(roundedRectPath(box, kHighlightRadius, CornerStyle::continuous));
            }
            const double left = box.left() + (isCurrent ? kCurrentPadding : 0);
            // Centres the text in its box: with a box 20 high and metrics of height 16 and ascent
            // 12, the baseline is 14 below the top.
            const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
            // The filler test comes first, so a filler word stays muted even while it is the
            // current word.
            painter.setPen(token.isFiller ? Palette::muted() : isCurrent ? Palette::onHighlight() : Palette::ink());
            painter.drawText(QPointF(left, baseline), text);
            // The line takes the rest width, so it runs under the text and not under the
            // highlight's padding.
            if (token.isFiller)
                paintDashedUnderline(painter, left, left + restSizes_[i].width(), baseline, metrics.descent());
        } else {
            paintInkBordered(painter, box, Palette::background(), 999, kPauseStroke, Palette::line());
            const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
            painter.setPen(Palette::muted());
            painter.drawText(QPointF(box.left() + kPausePadding, baseline), text);
        }
    }
}

void TranscriptParagraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembers the target, not the point. A press on empty space is ignored so that it passes on
    // to the parent widget.
    pressed_ = hitTarget(event->position());
    if (!pressed_)
        event->ignore();
}

void TranscriptParagraphView::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before any check, so one press can activate at most once, and releasing another
    // button in the meantime drops it.
    const std::optional<int> pressed = std::exchange(pressed_, std::nullopt);
    // Press and release must hit the same target: pressing token 4 and releasing over token 5
    // seeks nowhere, which lets the user back out of a click.
    if (event->button() != Qt::LeftButton || !pressed || hitTarget(event->position()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (*pressed < 0)
        activateTime();
    else
        activateToken(*pressed);
}


} // namespace qs
