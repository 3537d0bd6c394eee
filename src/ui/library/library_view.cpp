/*
 * Shows the library page in one of three forms: a missing-permission page, a grid of lecture
 * cards, or an invitation to record the first class. Signals from the store and the model, and
 * changes of search or sort, go through one gate to refresh(), which rebuilds the page only when
 * its state changes and otherwise updates the widgets in place. For the grid it fills shown_, the
 * lectures by key, and then hands the keys to the lazy grid, whose factory reads shown_ to make
 * cells. User actions go back to the model.
 */
#include "ui/library/library_view.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/lecture_card.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/record_button.h"
#include "ui/kit/text_label.h"
#include "ui/library/lazy_grid.h"
#include "ui/views/permission_list.h"
#include "ui/views/pill_menu.h"
#include "ui/views/state_banners.h"
#include "ui/views/thumbnails.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>


namespace qs {

namespace {

constexpr int kMenuInset = 8;
constexpr double kLeastColumn = 248;
constexpr double kMostColumn = 340;

std::optional<TranscriptionJob> jobFor(const AppModel &model, const QUuid &lecture)
{
    if (const auto found = model.jobs().find(lecture); found != model.jobs().end())
        return found->second;
    return std::nullopt;
}
// Reads a card's still (on the still pool, below the window's priority);
// nothing when the card went away before its turn came.
StillLoader cardStillLoader(std::shared_ptr<const std::atomic_bool> shown)
{
    // The closure holds a share of the flag and not a pointer to the cell, so the flag can still
    // be read after the cell is gone. It is atomic because the cell clears it while a loader may
    // be reading it elsewhere.
    return [shown = std::move(shown)](const QString &movie) {
        if (!*shown)
            return QImage();
        return loadStill(movie);
    };
}

// A symbol drawn at a fixed size in a colour.
class SymbolView : public QWidget {
public:
    SymbolView(Symbol symbol, double pointSize, SymbolWeight weight, ColorToken color, QWidget *parent = nullptr)
        : QWidget(parent), symbol_(symbol), weight_(weight), color_(color)
    {
        const int side = int(std::ceil(symbolSide(pointSize)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSymbol(painter, symbol_, weight_, QRectF(rect()), Palette::of(color_));
    }

private:
    Symbol symbol_;
    SymbolWeight weight_;
    ColorToken color_;
};

// One outcome of a recording on the empty page: a ringed symbol disc, a title and a detail.
class OutcomeStep : public QWidget {
public:
    OutcomeStep(const LibraryTexts::Outcome &outcome, QWidget *parent) : QWidget(parent), symbol_(outcome.symbol)
    {
        setFixedSize(228, 64);
        auto *row = new QHBoxLayout(this);
        // The left margin leaves room for the disc that paintEvent() draws: 12 before it, 36
        // across and 12 after. The two places must change together.
        row->setContentsMargins(12 + 36 + 12, 8, 12, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addStretch(1);
        texts->addWidget(new TextLabel(outcome.title, TypeStyle::smallSemibold, ColorToken::ink, this));
        texts->addWidget(new TextLabel(outcome.detail, TypeStyle::caption, ColorToken::muted, this));
        texts->addStretch(1);
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintInkBordered(painter, QRectF(rect()), Palette::surface(), 18, 2, Palette::ink());
        const QRectF disc(12, (height() - 36) / 2.0, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::highlight());
        painter.drawEllipse(disc);
        painter.setPen(QPen(Palette::ink(), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so the path moves in by 1 to keep the ring
        // inside the edge of the disc.
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
        const double side = symbolSide(16);
        paintSymbol(painter, symbol_, SymbolWeight::medium,
                    QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side), Palette::ink());
    }

private:
    Symbol symbol_;
};

QWidget *centredColumn(QWidget *parent) { return new QWidget(parent); }

} // namespace

LibraryCell::LibraryCell(AppModel &model, const Lecture &lecture, QWidget *parent)
    : QAbstractButton(parent), model_(model), lecture_(lecture)
{
    setFocusPolicy(Qt::TabFocus);
    auto *picture = new LectureThumbnail(lecture.topic, false, lecture.movieURL(), nullptr, cardStillLoader(shown_));
    card_ = new LectureCard({}, picture, this);
    // Filled as it opens, for the lecture as it is then.
    menu_ = new QMenu(this);
    connect(menu_, &QMenu::aboutToShow, this, &LibraryCell::fillMenu);
    menuButton_ = new CardMenu(LibraryTexts::actionsPrefix + lecture.title, menu_, this);
    // The lecture is read from the member at the click, so the cell opens the one last given to
    // setLecture() and not the one it was made with.
    connect(this, &QAbstractButton::clicked, this, [this] { model_.open(lecture_, DetailTab::notes); });
    // Comes last because it writes to the card and the menu button, which must exist by then. The
    // card starts with empty content until this call.
    setLecture(lecture);
}

// Still loads that have not begun see this and return an empty image without reading the movie.
// One already past the check runs to its end.
LibraryCell::~LibraryCell() { *shown_ = false; }

void LibraryCell::setLecture(const Lecture &lecture)
{
    lecture_ = lecture;
    const LectureCard::Content content
        = LibraryPresenter::card(lecture, jobFor(model_, lecture.id), QDateTime::currentDateTime());
    // LibraryView::refresh() calls this for each made cell, so a card whose content is equal is
    // left alone. The job and the present time go into the content, so it can differ even for an
    // unchanged lecture.
    if (content != card_->content())
        card_->setContent(content);
    setAccessibleName(LectureCard::accessibleLabel(content));
    setAccessibleDescription(LibraryPresenter::accessibilityHint(lecture.status));
    menuButton_->setAccessibleName(LibraryTexts::actionsPrefix + lecture.title);
    menuButton_->setToolTip(menuButton_->accessibleName());
}

void LibraryCell::fillMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
    // fills neither double the items nor fire old handlers.
    menu_->clear();
    for (LibraryAction action : LibraryPresenter::actions(lecture_)) {
        if (action == LibraryAction::divider) {
            menu_->addSeparator();
            continue;
        }
        QAction *item = menu_->addAction(LibraryPresenter::actionTitle(action));
        connect(item, &QAction::triggered, this, [this, action] {
            switch (action) {
            case LibraryAction::open: model_.open(lecture_, DetailTab::notes); break;
            case LibraryAction::showInFiles:
                // The menu offers this item for a lecture with a folder, but what gets revealed is
                // the movie. Nothing happens when there is no movie or no function to reveal
                // files.
                if (const auto movie = lecture_.movieURL(); movie && model_.revealFiles)
                    model_.revealFiles({*movie});
                break;
            // Only records the request in the model; nothing is deleted here.
            case LibraryAction::deleteClass: model_.setPendingDelete(DeleteRequest::ofLecture(lecture_.id)); break;
            case LibraryAction::divider: break;
            }
        });
    }
}

int LibraryCell::heightForWidth(int width) const { return card_->heightForWidth(width); }

QSize LibraryCell::sizeHint() const { return card_->sizeHint(); }

void LibraryCell::resizeEvent(QResizeEvent *)
{
    card_->setGeometry(rect());
    const QSize menu = menuButton_->sizeHint();
    const QRectF face = card_->faceRect();
    // Puts the button in the top right corner of the card's face, inset by kMenuInset: a face
    // ending at 300 and a button 28 wide give x = 300 - 8 - 28 = 264. The face is read after the
    // card has its new geometry.
    menuButton_->setGeometry(int(face.right() - kMenuInset - menu.width()), int(face.top() + kMenuInset), menu.width(),
                             menu.height());
    // The button and the card are siblings that overlap, so the button must be on top to be seen
    // and to get its clicks.
    menuButton_->raise();
}

void LibraryCell::contextMenuEvent(QContextMenuEvent *event)
{
    // Showing the menu fills it once more through aboutToShow. Since fillMenu() starts by
    // clearing, the items still appear once.
    fillMenu();
    menu_->popup(event->globalPos());
}

SearchField::SearchField(const QString &placeholder, QWidget *parent) : QWidget(parent)
{
    setFixedSize(210, 34);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(Symbol::magnifyingglass, 12, SymbolWeight::medium, ColorToken::muted, this));
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setAccessibleName(placeholder);
    edit_->setFont(textStyle(TypeStyle::small, typeScale(this)));
    QPalette palette = edit_->palette();
    // The line edit has no frame and a clear base, so the field's own painted border and surface
    // show through around the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::PlaceholderText, Palette::muted());
    edit_->setPalette(palette);
    row->addWidget(edit_, 1);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), 999, 2, Palette::ink());
}

LibraryView::LibraryView(AppModel &model, LectureStore &store, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), scheduler_(scheduler)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::showsEmptyLibraryChanged);
    gate_->watch(&model_, &AppModel::simulatedChanged);
    gate_->watch(&model_, &AppModel::permissionsChanged);
    gate_->watch(&model_, &AppModel::phaseChanged);
    gate_->watch(&model_, &AppModel::jobsChanged);
    // The gate reacts to later changes only, so this first call builds the page.
    refresh();
}

void LibraryView::setSearch(const QString &text)
{
    if (text == search_)
        return;
    // Stored before the field is touched: setText() emits textChanged, which calls setSearch()
    // again, and that inner call returns because the text already matches. When the change came
    // from typing, the field already holds the text and is not set, which leaves the cursor where
    // it is.
    search_ = text;
    if (searchField_ && searchField_->edit()->text() != text)
        searchField_->edit()->setText(text);
    gate_->request();
}

void LibraryView::setSort(LectureSort sort)
{
    if (sort == sort_)
        return;
    sort_ = sort;
    gate_->request();
}

LibraryCell *LibraryView::cell(const QUuid &lecture) const
{
    // Null when there is no grid, and also when the lecture's row is too far from the view to have
    // a cell. The cast holds because the grid's factory makes nothing but LibraryCell. The key
    // must be written as in refresh(), without braces.
    return grid_ ? static_cast<LibraryCell *>(grid_->cell(lecture.toString(QUuid::WithoutBraces))) : nullptr;
}

void LibraryView::build(LibraryState state)
{
    // Deleting the old page takes its child widgets with it. The new grid page starts with no keys
    // and blank labels, and refresh() fills them straight after.
    delete content_;
    state_ = state;
    built_ = true;
    shown_.clear();
    switch (state) {
    case LibraryState::permissionMissing: content_ = new PermissionMissingView(model_, scheduler_, this); break;
    case LibraryState::grid: content_ = buildGrid(); break;
    case LibraryState::empty: content_ = buildEmpty(); break;
    }
    column_->addWidget(content_);
}

QWidget *LibraryView::buildGrid()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(32, 32, 32, 24);
    header->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new TextLabel(LibraryTexts::title, TypeStyle::h1, ColorToken::ink, page);
    title->setHeading(true);
    titles->addWidget(title);
    summary_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted, page);
    summary_->setWrap(TextBlock::Wrap::singleLine);
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    header->addSpacing(16);

    searchField_ = new SearchField(LibraryTexts::searchPlaceholder, page);
    // Brings back the search when the page is rebuilt. It is set before the signal is connected,
    // so restoring it does not ask for a refresh.
    searchField_->edit()->setText(search_);
    connect(searchField_->edit(), &QLineEdit::textChanged, this, [this](const QString &text) { setSearch(text); });
    header->addWidget(searchField_);

    auto *menu = new QMenu(page);
    // An action group is exclusive by default, so checking one sort order unchecks the one before.
    auto *group = new QActionGroup(menu);
    for (LectureSort sort : allLectureSorts) {
        QAction *action = menu->addAction(rawValue(sort));
        action->setCheckable(true);
        action->setChecked(sort == sort_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, sort] { setSort(sort); });
    }
    sortMenu_ = new PillMenu(rawValue(sort_), Symbol::arrowUpArrowDown, false, menu, page);
    header->addWidget(sortMenu_);

    record_ = new PrimaryButton(LibraryTexts::record, Symbol::recordCircle, ControlSize::regular, page);
    connect(record_, &QAbstractButton::clicked, this, [this] { model_.startRecording(); });
    header->addWidget(record_);
    column->addLayout(header);

    scroll_ = new QScrollArea(page);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so the grid gets a new width and reflows its
    // columns instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(32, 8, 32, 32);
    list->setSpacing(24);
    auto *banners = new StateBanners(model_, &store_, storageOpener(model_), inner);
    banners->setMinimumWidth(0);
    list->addWidget(banners);
    noMatch_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted, inner);
    noMatch_->setAlignment(Qt::AlignHCenter);
    noMatch_->setContentsMargins(0, 48, 0, 0);
    list->addWidget(noMatch_);
    grid_ = new LazyGrid({kLeastColumn, kMostColumn, 24, 28, true},
                         [this](const QString &key, QWidget *parent) -> QWidget * {
                             // Looks the lecture up when the cell is made, which may be many
                             // event-loop turns after the last refresh. A key absent from shown_
                             // would give a default lecture.
                             return new LibraryCell(model_, shown_.value(key), parent);
                         },
                         inner);
    list->addWidget(grid_);
    list->addStretch(1);
    scroll_->setWidget(inner);
    // Comes after setWidget(), because the grid measures its position relative to the area's
    // widget.
    grid_->setScrollArea(scroll_);
    grid_->setPrepare([](QWidget *cell) {
        // Runs only for cells made ahead of the view, one a turn. Cells made because their row
        // already shows skip it.
        static_cast<LibraryCell *>(cell)->card()->prepareFace(cell->devicePixelRatioF());
    });
    column->addWidget(scroll_, 1);
    return page;
}

QWidget *LibraryView::buildEmpty()
{
    auto *page = centredColumn(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The banners get a row only when there is something to say, so its margins take no height
    // from an otherwise empty page.
    if (StateBannersPresenter::hasAny(model_, &store_)) {
        auto *banners = new StateBanners(model_, &store_, storageOpener(model_), page);
        banners->setMinimumWidth(620);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(32, 32, 32, 0);
        row->addWidget(banners);
        column->addLayout(row);
    }
    auto *empty = new QVBoxLayout;
    empty->setContentsMargins(32, 32, 32, 32);
    empty->setSpacing(32);
    // This stretch and the one at the end share the spare height equally, which centres the block
    // between them.
    empty->addStretch(1);
    empty->addSpacing(24);

    auto *accessory = new QWidget(page);
    auto *stack = new QVBoxLayout(accessory);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *button = new RecordButton(false, 88, accessory);
    connect(button, &QAbstractButton::clicked, this, [this] { model_.startRecording(); });
    stack->addWidget(button, 0, Qt::AlignHCenter);
    stack->addWidget(new KeyboardShortcutHint(model_.recordShortcut().symbols(), LibraryTexts::orPress, accessory), 0,
                     Qt::AlignHCenter);
    auto *state = new EmptyState(LibraryTexts::emptyHeadline, LibraryTexts::emptyHighlight,
                                 model_.isLive() ? LibraryTexts::emptyMessageLive : LibraryTexts::emptyMessageSample,
                                 accessory, page);
    empty->addWidget(state);

    auto *outcomes = new QHBoxLayout;
    outcomes->setSpacing(16);
    outcomes->addStretch(1);
    for (size_t i = 0; i < LibraryTexts::outcomes.size(); ++i) {
        // Arrows go between the steps, so three outcomes get two.
        if (i > 0)
            outcomes->addWidget(new SymbolView(Symbol::arrowRight, 14, SymbolWeight::bold, ColorToken::muted, page), 0,
                                Qt::AlignVCenter);
        outcomes->addWidget(new OutcomeStep(LibraryTexts::outcomes[i], page));
    }
    outcomes->addStretch(1);
    empty->addLayout(outcomes);
    empty->addSpacing(24);
    empty->addStretch(1);
    column->addLayout(empty, 1);
    return page;
}

void LibraryView::refresh()
{
    const LibraryState state = LibraryPresenter::state(model_);
    // The page is kept while the state stays the same, so typing in the search field or scrolling
    // is not interrupted by a refresh.
    if (!built_ || state != state_)
        build(state);
    if (state != LibraryState::grid)
        return;
    const QList<Lecture> visible = model_.visibleLectures();
    const QList<Lecture> listed = LibraryPresenter::lectures(visible, search_, sort_);
    // Counts the whole library and not the search result: with two of six classes matching, the
    // line still speaks of six.
    summary_->setText(LibraryPresenter::summary(visible, model_.isLive()));
    sortMenu_->setTitle(rawValue(sort_));
    sortMenu_->setAccessibleName(LibraryTexts::sortPrefix + rawValue(sort_));
    record_->setEnabled(LibraryPresenter::canRecord(model_.phase()));
    // The grid state means there is at least one visible lecture, so an empty list here comes from
    // the search.
    noMatch_->setVisible(listed.isEmpty());
    if (listed.isEmpty())
        noMatch_->setText(LibraryPresenter::noMatchLine(search_));

    QStringList keys;
    // Filled in full before setKeys(), which can make cells at once through the factory that reads
    // it.
    shown_.clear();
    for (const Lecture &lecture : listed) {
        const QString key = lecture.id.toString(QUuid::WithoutBraces);
        keys.append(key);
        shown_.insert(key, lecture);
    }
    grid_->setKeys(keys);
    // Columns as wide as the widest row of chips, which never shrink.
    // Measured once per distinct row: a library has few.
    double least = kLeastColumn;
    std::vector<std::vector<StatusChip::Status>> measured;
    // Goes over every listed lecture, not only those with cells, so the column width does not
    // change as scrolling makes more of them.
    for (const Lecture &lecture : listed) {
        std::vector<StatusChip::Status> chips = LibraryPresenter::statuses(lecture, jobFor(model_, lecture.id));
        if (std::find(measured.begin(), measured.end(), chips) != measured.end())
            continue;
        least = std::max(least, double(LectureCard::widthForChips(chips, typeScale(grid_))));
        measured.push_back(std::move(chips));
    }
    // The upper limit rises with the lower one. If the widest chips need 360, both become 360; a
    // limit left at 340 would cap the columns below the width of their chips.
    grid_->setColumnRange(least, std::max(kMostColumn, least));
    // Runs after both grid calls, which can add or drop cells. Each cell left has a key in shown_,
    // and setLecture() does not alter the hash being walked. Kept cells pick up new titles,
    // statuses and job progress here.
    for (auto it = grid_->cells().begin(); it != grid_->cells().end(); ++it) {
        // Content is compared inside: a cell whose card is the same is not touched.
        static_cast<LibraryCell *>(it.value())->setLecture(shown_.value(it.key()));
    }
}

} // namespace qs
