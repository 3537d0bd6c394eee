/*
 * Shows a class's notes twice, as zoomable pages on the left and as editable sections in a fixed
 * column on the right. Both sides are filled by NotesTab::refresh(), which runs when the store's
 * classes or the simulated states change and reads the class anew. Pages and editors are matched
 * to sections by id, so existing widgets are updated in place. Zoom is the exception: it lives in
 * the tab alone, and setZoom() applies it straight to the pages. The banner for basic notes writes
 * to the store, and the refresh that follows hides it.
 */
#include "ui/lecture/sample_notes_tab.h"

#include "app/app_model.h"
#include "library/lecture_store.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/a4_page.h"
#include "ui/lecture/notes_tab_parts.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/section_editor.h"
#include "ui/recording/tabular_label.h"
#include "ui/views/state_banners.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace SampleNotesZoom {

namespace {
// Rounding each step stops binary fractions from piling up: 1.1 + 0.1 gives 1.2000000000000002,
// which becomes 1.2 again.
double tenths(double zoom) { return std::round(zoom * 10) / 10; }
} // namespace

double zoomIn(double zoom) { return std::min(tenths(zoom + 0.1), kMaximum); }
double zoomOut(double zoom) { return std::max(tenths(zoom - 0.1), kMinimum); }
// Rounded rather than cut off, since a product such as 1.1 * 100 may land slightly beside 110.
QString label(double zoom) { return QString::number(std::lround(zoom * 100)) + QLatin1Char('%'); }

} // namespace SampleNotesZoom

namespace {

// The ground the pages lie on: the line colour at half opacity.
class PagesGround : public QWidget {
public:
    PagesGround() { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor ground = color(ColorToken::line);
        // Half transparent, so the shade depends on what is painted behind; the widget therefore
        // fills no background of its own.
        ground.setAlphaF(0.5f);
        painter.fillRect(rect(), ground);
    }
};

void makingAINotes(AppModel &model) { model.show(SampleNotesTexts::makingAINotes, ToastKind::info); }

} // namespace

BasicNotesBanner::BasicNotesBanner(AppModel &model, LectureStore &store, Scheduler &, const QString &lectureId,
                                   QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new HighlightPanel;
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolIcon(Symbol::docText, 13, SymbolWeight::semibold));
    title->addWidget(new TextLabel(SampleNotesTexts::basicTitle, TypeStyle::bodySemibold, ColorToken::ink), 1);
    column->addLayout(title);
    column->addWidget(new TextLabel(SampleNotesTexts::basicLine, TypeStyle::small, ColorToken::muted));
    button_ = new PrimaryButton(SampleNotesTexts::makeAINotes, Symbol::sparkles, ControlSize::small);
    column->addWidget(button_, 0, Qt::AlignLeft);
    const QUuid id(lectureId);
    // The model and the store are captured by reference and must outlive the banner; the id is a
    // copy.
    connect(button_, &QAbstractButton::clicked, this, [&model, &store, id] {
        makingAINotes(model);
        // Only the mode changes here. The banner does not hide itself: NotesTab::refresh() does
        // that once it finds the mode is no longer basic.
        store.update(id, [](Lecture &l) { l.notesMode = NotesMode::ai; });
    });
}

NotesTab::NotesTab(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
                   QWidget *parent)
    : QWidget(parent),
      model_(model),
      store_(store),
      scheduler_(scheduler),
      lectureId_(QUuid(lectureId)),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QWidget;
    buildPreview(left);
    row->addWidget(left, 1);
    row->addWidget(makeLineRule(Qt::Vertical));
    auto *right = new QWidget;
    // The sections keep this width at any window size; the preview, with stretch 1, takes the
    // rest.
    right->setFixedWidth(440);
    buildSections(right);
    row->addWidget(right);

    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::simulatedChanged);
    // Must come after both build calls, because refresh() uses the widgets they make without null
    // checks.
    refresh();
}

void NotesTab::buildPreview(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    zoomLabel_ = new TabularLabel(SampleNotesZoom::label(zoom_), textStyle(TypeStyle::smallSemibold, typeScale(this)),
                                  ColorToken::ink, 44, Qt::AlignCenter);
    // A fixed width keeps the zoom buttons still when the label changes length, as from "90%" to
    // "100%".
    zoomLabel_->setFixedWidth(44);
    const NotesPDFToolbar toolbar = makeNotesPDFToolbar(zoomLabel_);
    pageCount_ = toolbar.pageCount;
    zoomOut_ = toolbar.zoomOut;
    zoomIn_ = toolbar.zoomIn;
    // zoom_ is read at the click, so each press steps from the current value.
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { setZoom(SampleNotesZoom::zoomOut(zoom_)); });
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { setZoom(SampleNotesZoom::zoomIn(zoom_)); });
    layout->addLayout(toolbar.layout);

    pagesArea_ = new QScrollArea;
    pagesArea_->setFrameShape(QFrame::NoFrame);
    pagesArea_->setWidgetResizable(true);
    pagesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pagesArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *ground = new PagesGround;
    pages_ = new QVBoxLayout(ground);
    pages_->setContentsMargins(24, 24, 24, 24);
    pages_->setSpacing(24);
    pages_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The title page needs a class to be made from, so an empty one stands in if the store has
    // none. refresh() presents the real one when there is one.
    const auto lecture = store_.lecture(lectureId_).value_or(Lecture{});
    titlePage_ = new PDFTitlePage(lecture);
    titlePage_->setZoom(zoom_);
    pages_->addWidget(titlePage_, 0, Qt::AlignHCenter);
    sectionPages_ = std::make_unique<KeyedColumn<PDFSectionPage>>(pages_, titlePage_);
    // The layout has to be on the ground widget before setWidget(); QScrollArea may otherwise not
    // show the contents.
    pagesArea_->setWidget(ground);
    layout->addWidget(pagesArea_, 1);
}

void NotesTab::buildSections(QWidget *column)
{
    basicBanner_ = new BasicNotesBanner(model_, store_, scheduler_, lectureId_.toString());
    NotesSectionsColumn sections = buildNotesSectionsColumn(column, basicBanner_, nullptr, QMargins(24, 16, 24, 16));
    noWriting_ = sections.noWriting;
    header_ = sections.header;
    // Moved out of the returned struct, so the tab holds the editors' column from here on.
    editors_ = std::move(sections.editors);
    regenerate_ = sections.regenerate;
    copy_ = sections.copy;
    export_ = sections.exportButton;

    connect(regenerate_, &QAbstractButton::clicked, this, [this] { makingAINotes(model_); });
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // Copies the class as the store holds it at the click, not as it was when the tab was
        // built; without a class nothing is copied.
        if (const auto lecture = store_.lecture(lectureId_))
            copyNotesToClipboard(model_, *lecture);
    });
    connect(export_, &QAbstractButton::clicked, this,
            [this] { model_.show(SampleNotesTexts::savedTo + model_.outputFolder(), ToastKind::success); });
}

void NotesTab::setZoom(double zoom)
{
    zoom = std::clamp(zoom, SampleNotesZoom::kMinimum, SampleNotesZoom::kMaximum);
    // At the upper limit zoomIn() returns the same value, so another press ends here without
    // touching the pages.
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    zoomLabel_->setText(SampleNotesZoom::label(zoom_));
    // The same pages, framed anew.
    titlePage_->setZoom(zoom_);
    // Reaches only the pages that exist now; later ones get zoom_ when reconcilePages() makes
    // them.
    for (PDFSectionPage *page : sectionPages())
        page->setZoom(zoom_);
}

QList<PDFSectionPage *> NotesTab::sectionPages() const { return sectionPages_->widgets(); }

QList<NotesSectionEditor *> NotesTab::editors() const { return editors_->widgets(); }

void NotesTab::refresh()
{
    const auto lecture = store_.lecture(lectureId_);
    // When the class is gone, the tab keeps showing its last content.
    if (!lecture)
        return;
    // The banner appears for the simulated state or for the class's own flag, but only the
    // simulated state also turns off the editors' snapshots below.
    const bool noWriting = model_.simulated().count(SimulatedState::noWritingDetected) > 0;
    pageCount_->setText(RecordedNotesPresenter::pageCountText(lecture->notesPageCount));
    basicBanner_->setVisible(lecture->notesMode == NotesMode::basic);
    noWriting_->setVisible(noWriting || lecture->noWritingDetected);
    // Set only when the text differs, so refreshes caused by other changes leave the header alone.
    if (const QString subtitle = A4Page::sectionCount(int(lecture->sections.size())) + RecordedNotesTexts::editHint;
        header_->subtitleLabel()->text() != subtitle)
        header_->setSubtitle(subtitle);
    titlePage_->present(*lecture);
    reconcilePages(*lecture);
    reconcileEditors(*lecture, !noWriting);
}

void NotesTab::reconcilePages(const Lecture &lecture)
{
    sectionPages_->reconcile(
        sectionIds(lecture),
        [&](int i) {
            // Section numbers start at 1, so index 0 is passed as 1. The update below passes i + 1
            // again because a section's position can change while its id stays.
            auto *page = new PDFSectionPage(lecture, lecture.sections.at(i), i + 1);
            page->setZoom(zoom_);
            return page;
        },
        [&](PDFSectionPage *page, int i) { page->present(lecture, lecture.sections.at(i), i + 1); });
    // Alignment belongs to the layout's item, not to the page, so it can be set only after
    // reconcile() has placed the pages.
    for (PDFSectionPage *page : sectionPages())
        pages_->setAlignment(page, Qt::AlignHCenter);
}

void NotesTab::reconcileEditors(const Lecture &lecture, bool showsSnapshot)
{
    editors_->reconcile(
        sectionIds(lecture),
        [&](int i) {
            return new NotesSectionEditor(model_, store_, scheduler_, lectureId_.toString(), lecture.sections.at(i),
                                          showsSnapshot);
        },
        [&](NotesSectionEditor *editor, int i) {
            // An existing editor must be told of the snapshot state on each refresh, as the value
            // given to its constructor may have changed since.
            editor->setShowsSnapshot(showsSnapshot);
            editor->present(lecture, lecture.sections.at(i));
        });
}

} // namespace qs
