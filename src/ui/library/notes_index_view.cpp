/*
 * Shows the lectures that have notes as a grid of tiles, or an empty state when there are none.
 * NotesIndexView::refresh() takes the list from the store, keeps it in shown_ by id and hands the
 * ids to the grid, whose factory makes a tile from shown_; tiles that already exist are updated in
 * place. A tile lays out its own texts and changes nothing in the store: a click sets the detail
 * tab and the open lecture on the model, and its menu only sets a pending delete request there.
 */
#include "ui/library/notes_index_view.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/hard_shadow_modifier.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "library/format.h"
#include "ui/kit/media_card.h"
#include "ui/kit/status_chip.h"
#include "ui/kit/text.h"
#include "ui/kit/text_label.h"
#include "ui/library/index_parts.h"
#include "ui/library/lazy_grid.h"
#include "ui/views/pill_menu.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qs {

namespace NotesIndexPresenter {

QList<Lecture> listed(const QList<Lecture> &withNotes, bool showsEmptyLibrary)
{
    // The flag wins over the store: the page then shows its empty state even when there are notes.
    return showsEmptyLibrary ? QList<Lecture>() : withNotes;
}

QString subtitle(const QList<Lecture> &listed)
{
    // Two lectures with 3 and 5 pages are counted as 2 PDFs and 8 pages.
    long long pages = 0;
    for (const Lecture &lecture : listed)
        pages += lecture.notesPageCount;
    return countNoun(listed.size(), QStringLiteral("notes PDF"), QStringLiteral("notes PDFs")) + QStringLiteral(" · ")
         + countNoun(pages, QStringLiteral("page"), QStringLiteral("pages"));
}

QString dateLine(const Lecture &lecture, const QDateTime &now)
{
    return Format::recordedDate(lecture.recordedAt, now) + QStringLiteral(" · ")
         + countNoun(lecture.notesPageCount, QStringLiteral("page"), QStringLiteral("pages"));
}

QStringList headingLines(const Lecture &lecture)
{
    // The creator line takes up room in the tile, so one heading fewer is listed: of five
    // sections, two with a creator and three without. mid() stops at the end of a shorter list.
    const int count = lecture.creator ? 2 : 3;
    QStringList lines;
    for (const NotesSection &section : lecture.sections.mid(0, count))
        lines.append(NotesIndexTexts::bullet + section.heading);
    return lines;
}

} // namespace NotesIndexPresenter

namespace {

constexpr double kTileHeight = 170;
constexpr double kRadius = 18;

// A miniature of the notes' title page: a white A4 sheet with the class title.
class TitlePageMiniature : public QWidget {
public:
    // resizeEvent() of the tile counts on this width of 84 when it places the text column.
    explicit TitlePageMiniature(QWidget *parent) : QWidget(parent) { setFixedSize(84, 119); }
    void setTitle(const QString &title)
    {
        title_ = title;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // Half a pixel in on each side puts the 1-wide outline on pixel centres, from 0.5 to 83.5
        // across, so it stays sharp and inside the widget.
        const QRectF sheet = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillRect(sheet, Qt::white);
        painter.setPen(QPen(Palette::line(), 1));
        painter.drawRect(sheet);
        painter.fillRect(QRectF(8, 10, 20, 3), Palette::accent());
        QFont font = textStyle(TypeStyle::captionSemibold, 1.0);
        // Replaces the size that came with the text style, so the miniature's title keeps 8
        // pixels.
        font.setPixelSize(8);
        painter.setFont(font);
        painter.setPen(Palette::ink());
        painter.drawText(QRectF(8, 18, width() - 16, 40), Qt::TextWordWrap | Qt::AlignLeft, title_);
        painter.setPen(QPen(Palette::line(), 1.5));
        // Five strokes stand in for body text, at y 66, 75, 84, 93 and 102. The odd ones end at x
        // 64 instead of 76, which gives a ragged right edge.
        for (int i = 0; i < 5; ++i)
            painter.drawLine(QPointF(8, 66 + i * 9), QPointF(width() - (i % 2 ? 20 : 8), 66 + i * 9));
    }

private:
    QString title_;
};

// The grid's keys and shown_ both use this form of the id, so every look-up has to go through it.
QString key(const QUuid &id) { return id.toString(QUuid::WithoutBraces); }

} // namespace

NotesTile::NotesTile(AppModel &model, const Lecture &lecture, QWidget *parent)
    : QAbstractButton(parent), model_(model), lecture_(lecture)
{
    setFocusPolicy(Qt::TabFocus);
    auto *page = new TitlePageMiniature(this);
    page_ = page;
    texts_ = new QWidget(this);
    title_ = new TextLabel(QString(), TypeStyle::bodySemibold, ColorToken::ink, texts_);
    date_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted, texts_);
    date_->setWrap(TextBlock::Wrap::singleLine);
    creator_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted, texts_);
    creator_->setWrap(TextBlock::Wrap::singleLine);
    chip_ = new StatusChip(StatusChip::Status::of(StatusChip::Status::Kind::notesReady), texts_);

    menu_ = new QMenu(this);
    QAction *notes = menu_->addAction(NotesIndexTexts::deleteNotes);
    // Both menu actions read lecture_ when triggered, so they follow a later setLecture(). They
    // only set the request; the main window asks for confirmation.
    connect(notes, &QAction::triggered, this,
            [this] { model_.setPendingDelete(DeleteRequest::ofNotes(lecture_.id)); });
    QAction *lectureAction = menu_->addAction(NotesIndexTexts::deleteClass);
    connect(lectureAction, &QAction::triggered, this,
            [this] { model_.setPendingDelete(DeleteRequest::ofLecture(lecture_.id)); });
    menuButton_ = new CardMenu(QString(), menu_, this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Set before the open lecture changes, so the notes tab is already chosen when that change
        // leads to a class view.
        model_.setDetailTab(DetailTab::notes);
        model_.setOpenLectureID(lecture_.id);
    });
    // Comes last because it fills and lays out all the child widgets made above.
    setLecture(lecture);
}

void NotesTile::setLecture(const Lecture &lecture)
{
    lecture_ = lecture;
    static_cast<TitlePageMiniature *>(page_)->setTitle(lecture.title);
    date_->setText(NotesIndexPresenter::dateLine(lecture, QDateTime::currentDateTime()));
    // resizeEvent() reads this flag to decide whether the creator takes up a row.
    creator_->setVisible(lecture.creator.has_value());
    if (lecture.creator)
        creator_->setText(NotesIndexTexts::byPrefix + lecture.creator->displayName());
    const QStringList lines = NotesIndexPresenter::headingLines(lecture);
    // The labels are remade only when their texts differ, so an update that leaves the headings
    // alone keeps the widgets.
    if (lines != shownHeadings()) {
        qDeleteAll(headings_);
        headings_.clear();
        for (const QString &line : lines) {
            auto *label = new TextLabel(line, TypeStyle::caption, ColorToken::muted, texts_);
            label->setWrap(TextBlock::Wrap::singleLine);
            label->show();
            headings_.append(label);
        }
    }
    chip_->setStatus(StatusChip::Status::of(lecture.notesMode == NotesMode::basic ? StatusChip::Status::Kind::basicNotes
                                                                                 : StatusChip::Status::Kind::notesReady));
    const QString menuName = NotesIndexTexts::actionsPrefix + lecture.title;
    menuButton_->setAccessibleName(menuName);
    menuButton_->setToolTip(menuName);
    setAccessibleName(lecture.title + QStringLiteral(", ") + date_->text());
    // New texts can change the row heights while the tile keeps its size, so no resize would come
    // by itself. The handler doesn't use its event, hence the null.
    resizeEvent(nullptr);
}

QStringList NotesTile::shownHeadings() const
{
    // Read back from the labels, including those hidden for lack of room, so the result compares
    // with the full list of headings.
    QStringList lines;
    for (const TextLabel *label : headings_)
        lines.append(label->text());
    return lines;
}

void NotesTile::resizeEvent(QResizeEvent *)
{
    // The 4 points left at the right are for the shadow; paintEvent() uses the same face, and the
    // two must agree.
    const QRectF face(0, 0, width() - 4, kTileHeight);
    page_->move(16, 16);
    // Margin, miniature, gap and margin take 132: a tile 300 wide has a face of 296 and texts 164
    // wide, starting at x 116. The lower bound of 0 keeps a very narrow tile from getting a
    // negative width.
    const int width = std::max(0, int(face.width()) - 16 - 84 - 16 - 16);
    const int height = int(kTileHeight) - 32;
    texts_->setGeometry(16 + 84 + 16, 16, width, height);
    // Title (two lines at most), date, creator, the headings that fit, the chip at the foot.
    int y = 0;
    // Two lines at most, the second cut with an ellipsis when the title goes on.
    title_->setText(wrapLines(lecture_.title, textStyle(TypeStyle::bodySemibold, typeScale(this)), width, 2)
                        .join(QLatin1Char('\n')));
    // Measured after setText(), as the height depends on whether the title wrapped to one line or
    // two.
    const int titleHeight = title_->heightForWidth(width);
    title_->setGeometry(0, y, width, titleHeight);
    y += titleHeight + 8;
    date_->setGeometry(0, y, width, date_->sizeHint().height());
    y += date_->sizeHint().height() + 8;
    // isVisible() would be false as long as the tile itself isn't shown, as during construction;
    // isVisibleTo() looks only at the label's own state within texts_.
    if (creator_->isVisibleTo(texts_)) {
        creator_->setGeometry(0, y, width, creator_->sizeHint().height());
        y += creator_->sizeHint().height() + 8;
    }
    const QSize chip = chip_->sizeHint();
    // The chip is placed from the bottom up. If it is 24 high, its top is at 138 - 24 = 114 and a
    // heading must end at 110 or higher to be shown.
    const int chipTop = height - chip.height();
    chip_->setGeometry(0, chipTop, std::min(chip.width(), width), chip.height());
    y += 2;
    for (TextLabel *line : headings_) {
        const int lineHeight = line->sizeHint().height();
        line->setVisible(y + lineHeight <= chipTop - 4);
        line->setGeometry(0, y, width, lineHeight);
        // y moves on past a hidden heading too, so once one doesn't fit, none after it is shown
        // and no gap appears in the list.
        y += lineHeight + 3;
    }
    const QSize menu = menuButton_->sizeHint();
    menuButton_->setGeometry(int(face.right() - 8 - menu.width()), int(face.bottom() - 8 - menu.height()), menu.width(),
                             menu.height());
    // The button can overlap the corner of texts_, so it has to lie on top to be seen and clicked.
    menuButton_->raise();
}

void NotesTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(0, 0, width() - 4, kTileHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::ink());
    // Drawn first, so the face covers all of the shadow but the parts that stick out at the right
    // and the bottom.
    painter.drawPath(roundedRectPath(face.translated(4, 4), kRadius));
    paintInkBordered(painter, face, Palette::surface(), kRadius, 2, Palette::ink());
}

void NotesTile::contextMenuEvent(QContextMenuEvent *event) { menu_->popup(event->globalPos()); }

NotesIndexView::NotesIndexView(AppModel &model, LectureStore &store, QWidget *parent)
    : QWidget(parent), model_(model), store_(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new PageHeader(NotesIndexTexts::title, QString(), nullptr, this);
    column->addWidget(header_);
    QScrollArea *scroll = gridScrollArea(this, [this](QWidget *inner) {
        // The refresh() at the end of the constructor uses grid_, so this callback must have run
        // by then.
        grid_ = new LazyGrid({300, std::nullopt, 24, 24, true},
                             [this](const QString &id, QWidget *parent) -> QWidget * {
                                 // The lecture is looked up when the tile is made, not when the
                                 // grid is; an id that shown_ lacks would give a default Lecture.
                                 return new NotesTile(model_, shown_.value(id), parent);
                             },
                             inner);
        return grid_;
    });
    scroll_ = scroll;
    column->addWidget(scroll, 1);
    empty_ = new IndexEmpty(Symbol::docText, NotesIndexTexts::emptyTitle, NotesIndexTexts::emptyMessage, this);
    // Has the same stretch as the scroll area; refresh() shows just one of the two, which then
    // gets all the space below the header.
    column->addWidget(empty_, 1);

    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::showsEmptyLibraryChanged);
    refresh();
}

NotesTile *NotesIndexView::tile(const QUuid &lecture) const
{
    // The cast holds because the grid's factory makes nothing but NotesTile.
    return static_cast<NotesTile *>(grid_->cell(key(lecture)));
}

void NotesIndexView::refresh()
{
    const QList<Lecture> listed = NotesIndexPresenter::listed(store_.lecturesWithNotes(), model_.showsEmptyLibrary());
    header_->subtitleLabel()->setText(NotesIndexPresenter::subtitle(listed));
    scroll_->setVisible(!listed.isEmpty());
    empty_->setVisible(listed.isEmpty());
    QStringList keys;
    // shown_ has to be complete before setKeys(), since the factory reads it for any tile made
    // from then on.
    shown_.clear();
    for (const Lecture &lecture : listed) {
        keys.append(key(lecture.id));
        shown_.insert(key(lecture.id), lecture);
    }
    grid_->setKeys(keys);
    // Tiles that were there before still hold their old copy of the lecture. Only those that
    // differ are set again, which spares the others a new layout.
    for (auto it = grid_->cells().begin(); it != grid_->cells().end(); ++it) {
        auto *tile = static_cast<NotesTile *>(it.value());
        if (!(tile->lecture() == shown_.value(it.key())))
            tile->setLecture(shown_.value(it.key()));
    }
}

} // namespace qs
