/*
 * Lists the reels of all classes in a grid, narrowed by a keep filter. The view's refresh reads
 * the store, lets the presenter filter the reels and word the subtitle, then hands the grid a list
 * of keys. The grid's factory turns a key back into an entry through shown_, so that hash has to
 * be filled before the keys are set. Store changes, the empty library switch and a new filter all
 * go through the gate to the same refresh. A cell reports clicks and delete requests to the model
 * and changes no reel itself.
 */
#include "ui/library/reels_index_view.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "library/format.h"
#include "ui/kit/reel_card.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text.h"
#include "ui/kit/text_label.h"
#include "ui/library/index_parts.h"
#include "ui/library/lazy_grid.h"
#include "ui/views/thumbnails.h"

#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace qs {

QString pillTitle(KeepFilter filter)
{
    switch (filter) {
    case KeepFilter::all: return QStringLiteral("All");
    case KeepFilter::kept: return QStringLiteral("Kept");
    case KeepFilter::undecided: return QStringLiteral("To review");
    }
    // The switch has no default, so a compiler can warn when a new filter lacks a case. This line
    // serves a value outside the enumerators.
    return {};
}

namespace ReelsIndexPresenter {

// A discarded reel matches none of the three filters, so it cannot reach the grid. Under "all"
// both kept and undecided reels pass.
bool lists(KeepFilter filter, KeepDecision decision)
{
    switch (filter) {
    case KeepFilter::all: return decision != KeepDecision::discarded;
    case KeepFilter::kept: return decision == KeepDecision::kept;
    case KeepFilter::undecided: return decision == KeepDecision::undecided;
    }
    return false;
}

QList<LectureStore::LectureReel> entries(const QList<LectureStore::LectureReel> &all, KeepFilter filter,
                                         bool showsEmptyLibrary)
{
    QList<LectureStore::LectureReel> kept;
    // The empty library switch wins over the filter and the stored reels.
    if (showsEmptyLibrary)
        return kept;
    for (const auto &entry : all)
        if (lists(filter, entry.reel.decision))
            kept.append(entry);
    return kept;
}

QString subtitle(const QList<LectureStore::LectureReel> &all, const QList<Lecture> &lectures)
{
    // Counts lectures that have reels, so a class with several reels counts once. Three classes
    // with 5, 0 and 7 reels read "12 reels from 2 classes".
    const auto classes = std::count_if(lectures.begin(), lectures.end(),
                                       [](const Lecture &lecture) { return !lecture.reels.isEmpty(); });
    const auto kept = std::count_if(all.begin(), all.end(), [](const LectureStore::LectureReel &entry) {
        return entry.reel.decision == KeepDecision::kept;
    });
    return countNoun(all.size(), QStringLiteral("reel"), QStringLiteral("reels")) + QStringLiteral(" from ")
         + countNoun(classes, QStringLiteral("class"), QStringLiteral("classes")) + QStringLiteral(" · ")
         + QString::number(kept) + QStringLiteral(" kept");
}

} // namespace ReelsIndexPresenter

namespace {

// The grid's keys and the keys of shown_ must be the same text, so both are made here.
QString key(const LectureStore::LectureReel &entry) { return entry.reel.id.toString(QUuid::WithoutBraces); }

// A reel's still picture filling the card, or a line-coloured fill without one.
class ReelStill : public QWidget {
public:
    ReelStill(std::optional<QString> picture, QWidget *parent = nullptr) : QWidget(parent), picture_(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The file is read at the first paint, not on construction. The flag is set before
        // reading, so a picture that fails to load is not tried again at each repaint.
        if (picture_ && !loaded_) {
            loaded_ = true;
            QImageReader reader(*picture_);
            // Decoding to a fixed size bounds the memory a still takes, however large its file is.
            reader.setScaledSize(QSize(400, 712));
            image_ = reader.read();
        }
        if (image_.isNull()) {
            painter.fillRect(rect(), Palette::line());
            return;
        }
        // Expanding covers the whole card and centres the overflow. In a card of 200 by 300, a 400
        // by 712 image becomes 200 by 356 and starts at -28, so 28 pixels are cut at the top and
        // at the bottom.
        const QSizeF fill = QSizeF(image_.size()).scaled(QSizeF(QWidget::size()), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((width() - fill.width()) / 2, (height() - fill.height()) / 2), fill), image_);
    }

private:
    std::optional<QString> picture_;
    bool loaded_ = false;
    QImage image_;
};

ReelCard::Content cardContent(const LectureStore::LectureReel &entry)
{
    ReelCard::Content content;
    content.duration = Format::duration(entry.reel.duration);
    // Caption words are filled in for classes without a folder; the others leave them empty.
    if (!entry.lecture.folder)
        content.captionWords = entry.reel.captionWords(entry.lecture.script);
    content.currentWord = entry.reel.highlightedWord;
    // Two states are enough, because the presenter has already dropped discarded reels.
    content.state = entry.reel.decision == KeepDecision::kept ? ReelKeepState::kept : ReelKeepState::undecided;
    return content;
}

// Uses the same folder test as cardContent, so the picture and the captions agree on which kind of
// class this is.
QWidget *picture(const LectureStore::LectureReel &entry)
{
    if (!entry.lecture.folder)
        return new ReelFrame(entry.reel.topic, entry.reel.cropFocus);
    return new ReelStill(entry.reel.picture);
}

} // namespace

ReelsIndexCell::ReelsIndexCell(AppModel &model, const LectureStore::LectureReel &entry, QWidget *parent)
    : QAbstractButton(parent), model_(model), entry_(entry)
{
    setFocusPolicy(Qt::TabFocus);
    card_ = new ReelCard(cardContent(entry), picture(entry), this);
    reelTitle_ = new TextLabel(QString(), TypeStyle::smallSemibold, ColorToken::ink, this);
    reelTitle_->setWrap(TextBlock::Wrap::singleLine);
    lectureTitle_ = new TextLabel(QString(), TypeStyle::caption, ColorToken::muted, this);
    lectureTitle_->setWrap(TextBlock::Wrap::singleLine);
    menu_ = new QMenu(this);
    QAction *remove = menu_->addAction(ReelsIndexTexts::deleteReel);
    // The request is built from entry_ when the action fires, so it names the reel of the latest
    // setEntry. It is handed to the model as pending; nothing is deleted here.
    connect(remove, &QAction::triggered, this, [this] {
        model_.setPendingDelete(DeleteRequest::ofReel(entry_.reel.id, entry_.lecture.id));
    });
    connect(this, &QAbstractButton::clicked, this, [this] { model_.open(entry_.lecture, DetailTab::reels); });
    // The labels start empty and get their texts here, by the same path as later updates.
    setEntry(entry);
}

// Updates the texts and the card's content in place; the picture widget made by the constructor
// stays.
void ReelsIndexCell::setEntry(const LectureStore::LectureReel &entry)
{
    entry_ = entry;
    const ReelCard::Content content = cardContent(entry);
    if (content != card_->content())
        card_->setContent(content);
    reelTitle_->setText(entry.reel.title);
    lectureTitle_->setText(entry.lecture.title);
    setAccessibleName(entry.reel.title + QStringLiteral(", ") + entry.lecture.title);
}

int ReelsIndexCell::heightForWidth(int width) const
{
    // Must add up to the layout in resizeEvent. With a card of 300, a title of 18 and a class
    // title of 14 this gives 348; there the class title starts at 300 + 16 + 18 = 334 and ends at
    // 348.
    return card_->heightForWidth(width) + 8 + reelTitle_->sizeHint().height() + 8 + lectureTitle_->sizeHint().height();
}

QSize ReelsIndexCell::sizeHint() const { return QSize(184, heightForWidth(184)); }

void ReelsIndexCell::resizeEvent(QResizeEvent *)
{
    const int cardHeight = card_->heightForWidth(width());
    card_->setGeometry(0, 0, width(), cardHeight);
    const int titleHeight = reelTitle_->sizeHint().height();
    reelTitle_->setGeometry(0, cardHeight + 8, width(), titleHeight);
    lectureTitle_->setGeometry(0, cardHeight + 16 + titleHeight, width(), lectureTitle_->sizeHint().height());
}

void ReelsIndexCell::contextMenuEvent(QContextMenuEvent *event) { menu_->popup(event->globalPos()); }

ReelsIndexView::ReelsIndexView(AppModel &model, LectureStore &store, QWidget *parent)
    : QWidget(parent), model_(model), store_(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::vector<SegmentedPills::Option> options;
    // The pills and the values bound to them below both follow allKeepFilters, so a pill's
    // position names its filter. Index 0 matches the initial filter_.
    for (KeepFilter filter : allKeepFilters)
        options.push_back({pillTitle(filter)});
    pills_ = new SegmentedPills(options, 0, false);
    new SegmentedPillsOf<KeepFilter>(
        pills_, std::vector<KeepFilter>(allKeepFilters.begin(), allKeepFilters.end()), [this] { return filter_; },
        [this](const KeepFilter &filter) { setFilter(filter); });
    header_ = new PageHeader(ReelsIndexTexts::title, QString(), pills_, this);
    column->addWidget(header_);

    QScrollArea *scroll = gridScrollArea(this, [this](QWidget *inner) {
        grid_ = new LazyGrid({168, 200, 24, 24, false},
                             [this](const QString &id, QWidget *parent) -> QWidget * {
                                 return new ReelsIndexCell(model_, shown_.value(id), parent);
                             },
                             inner);
        return grid_;
    });
    scroll_ = scroll;
    column->addWidget(scroll, 1);
    empty_ = new IndexEmpty(Symbol::rectanglePortraitOnRectanglePortrait, ReelsIndexTexts::emptyTitle,
                            ReelsIndexTexts::emptyMessage, this);
    column->addWidget(empty_, 1);

    // The gate and the first refresh come last because refresh uses the header, scroll area, grid
    // and empty message.
    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::showsEmptyLibraryChanged);
    refresh();
}

void ReelsIndexView::setFilter(KeepFilter filter)
{
    // Choosing the current filter again asks for no refresh.
    if (filter == filter_)
        return;
    filter_ = filter;
    gate_->request();
}

void ReelsIndexView::refresh()
{
    const auto all = store_.allReels();
    header_->subtitleLabel()->setText(ReelsIndexPresenter::subtitle(all, store_.lectures()));
    const auto entries = ReelsIndexPresenter::entries(all, filter_, model_.showsEmptyLibrary());
    // One of the two is visible at a time, and both have stretch 1, so either fills the space
    // under the header.
    scroll_->setVisible(!entries.isEmpty());
    empty_->setVisible(entries.isEmpty());
    // QHash has no order of its own, so this list carries the order of the reels to the grid.
    QStringList keys;
    shown_.clear();
    for (const auto &entry : entries) {
        keys.append(key(entry));
        shown_.insert(key(entry), entry);
    }
    grid_->setKeys(keys);
    // Cells that were already there still hold their earlier entries, so each gets the fresh one.
    // The cast holds because the factory creates nothing but ReelsIndexCell.
    for (auto it = grid_->cells().begin(); it != grid_->cells().end(); ++it)
        static_cast<ReelsIndexCell *>(it.value())->setEntry(shown_.value(it.key()));
}

} // namespace qs
