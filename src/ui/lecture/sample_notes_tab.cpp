#include "ui/lecture/sample_notes_tab.h"

#include "app/app_model.h"
#include "library/lecture_store.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/a4_page.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/section_editor.h"
#include "ui/recording/tabular_label.h"
#include "ui/views/state_banners.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace SampleNotesZoom {

namespace {
double tenths(double zoom) { return std::round(zoom * 10) / 10; }
} // namespace

double zoomIn(double zoom) { return std::min(tenths(zoom + 0.1), kMaximum); }
double zoomOut(double zoom) { return std::max(tenths(zoom - 0.1), kMinimum); }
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
    connect(button_, &QAbstractButton::clicked, this, [&model, &store, id] {
        makingAINotes(model);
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
    right->setFixedWidth(440);
    buildSections(right);
    row->addWidget(right);

    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::simulatedChanged);
    refresh();
}

void NotesTab::buildPreview(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(24, 12, 24, 12);
    toolbar->setSpacing(12);
    toolbar->addWidget(new SymbolIcon(Symbol::docRichtext, 13, SymbolWeight::medium));
    toolbar->addWidget(new TextLabel(RecordedNotesTexts::pdfName, TypeStyle::smallSemibold, ColorToken::ink));
    pageCount_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    toolbar->addWidget(pageCount_);
    toolbar->addStretch();
    zoomOut_ = new IconButton(Symbol::minusMagnifyingglass, RecordedNotesTexts::zoomOut, true, 28);
    zoomLabel_ = new TabularLabel(SampleNotesZoom::label(zoom_), textStyle(TypeStyle::smallSemibold, typeScale(this)),
                                  ColorToken::ink, 44, Qt::AlignCenter);
    zoomLabel_->setFixedWidth(44);
    zoomIn_ = new IconButton(Symbol::plusMagnifyingglass, RecordedNotesTexts::zoomIn, true, 28);
    toolbar->addWidget(zoomOut_);
    toolbar->addWidget(zoomLabel_);
    toolbar->addWidget(zoomIn_);
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { setZoom(SampleNotesZoom::zoomOut(zoom_)); });
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { setZoom(SampleNotesZoom::zoomIn(zoom_)); });
    layout->addLayout(toolbar);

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
    const auto lecture = store_.lecture(lectureId_).value_or(Lecture{});
    titlePage_ = new PDFTitlePage(lecture);
    titlePage_->setZoom(zoom_);
    pages_->addWidget(titlePage_, 0, Qt::AlignHCenter);
    sectionPages_ = std::make_unique<KeyedColumn<PDFSectionPage>>(pages_, titlePage_);
    pagesArea_->setWidget(ground);
    layout->addWidget(pagesArea_, 1);
}

void NotesTab::buildSections(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    editorColumn_ = new QVBoxLayout(content);
    editorColumn_->setContentsMargins(24, 24, 24, 24);
    editorColumn_->setSpacing(16);
    basicBanner_ = new BasicNotesBanner(model_, store_, scheduler_, lectureId_.toString());
    editorColumn_->addWidget(basicBanner_);
    noWriting_ = new NoWritingBanner;
    editorColumn_->addWidget(noWriting_);
    header_ = new SectionHeader(RecordedNotesTexts::sections, QString(), TypeStyle::h3);
    editorColumn_->addWidget(header_);
    editors_ = std::make_unique<KeyedColumn<NotesSectionEditor>>(editorColumn_, header_);
    editorColumn_->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(makeLineRule(Qt::Horizontal));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(24, 16, 24, 16);
    bar->setSpacing(8);
    regenerate_ = new SecondaryButton(RecordedNotesTexts::regenerate, Symbol::arrowClockwise, ControlSize::small);
    copy_ = new SecondaryButton(RecordedNotesTexts::copyText, Symbol::docOnDoc, ControlSize::small);
    export_ = new PrimaryButton(RecordedNotesTexts::exportPDF, Symbol::arrowDownDoc, ControlSize::small);
    bar->addWidget(regenerate_);
    bar->addWidget(copy_);
    bar->addStretch();
    bar->addWidget(export_);
    layout->addLayout(bar);

    connect(regenerate_, &QAbstractButton::clicked, this, [this] { makingAINotes(model_); });
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        const auto lecture = store_.lecture(lectureId_);
        if (!lecture)
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(RecordedNotesPresenter::copyText(lecture->title, lecture->sections));
        model_.show(RecordedNotesTexts::copied, ToastKind::success);
    });
    connect(export_, &QAbstractButton::clicked, this,
            [this] { model_.show(SampleNotesTexts::savedTo + model_.outputFolder(), ToastKind::success); });
}

void NotesTab::setZoom(double zoom)
{
    zoom = std::clamp(zoom, SampleNotesZoom::kMinimum, SampleNotesZoom::kMaximum);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    zoomLabel_->setText(SampleNotesZoom::label(zoom_));
    // The same pages, framed anew.
    titlePage_->setZoom(zoom_);
    for (PDFSectionPage *page : sectionPages())
        page->setZoom(zoom_);
}

QList<PDFSectionPage *> NotesTab::sectionPages() const { return sectionPages_->widgets(); }

QList<NotesSectionEditor *> NotesTab::editors() const { return editors_->widgets(); }

void NotesTab::refresh()
{
    const auto lecture = store_.lecture(lectureId_);
    if (!lecture)
        return;
    const bool noWriting = model_.simulated().count(SimulatedState::noWritingDetected) > 0;
    pageCount_->setText(RecordedNotesPresenter::pageCountText(lecture->notesPageCount));
    basicBanner_->setVisible(lecture->notesMode == NotesMode::basic);
    noWriting_->setVisible(noWriting || lecture->noWritingDetected);
    if (const QString subtitle = A4Page::sectionCount(int(lecture->sections.size())) + RecordedNotesTexts::editHint;
        header_->subtitleLabel()->text() != subtitle)
        header_->setSubtitle(subtitle);
    titlePage_->present(*lecture);
    reconcilePages(*lecture);
    reconcileEditors(*lecture, !noWriting);
}

void NotesTab::reconcilePages(const Lecture &lecture)
{
    QList<QUuid> ids;
    for (const NotesSection &section : lecture.sections)
        ids << section.id;
    sectionPages_->reconcile(
        ids,
        [&](int i) {
            auto *page = new PDFSectionPage(lecture, lecture.sections.at(i), i + 1);
            page->setZoom(zoom_);
            return page;
        },
        [&](PDFSectionPage *page, int i) { page->present(lecture, lecture.sections.at(i), i + 1); });
    for (PDFSectionPage *page : sectionPages())
        pages_->setAlignment(page, Qt::AlignHCenter);
}

void NotesTab::reconcileEditors(const Lecture &lecture, bool showsSnapshot)
{
    QList<QUuid> ids;
    for (const NotesSection &section : lecture.sections)
        ids << section.id;
    editors_->reconcile(
        ids,
        [&](int i) {
            return new NotesSectionEditor(model_, store_, scheduler_, lectureId_.toString(), lecture.sections.at(i),
                                          showsSnapshot);
        },
        [&](NotesSectionEditor *editor, int i) {
            editor->setShowsSnapshot(showsSnapshot);
            editor->present(lecture, lecture.sections.at(i));
        });
}

} // namespace qs
