/*
 * Shows one recorded class's notes as one of three stacked pages: job progress, an empty state, or
 * the PDF beside the section editors. Presenter functions without widgets turn the job and the
 * lecture into what to show, and refresh() applies it. Buttons only send requests to the model;
 * the page changes when the store's or the model's signals come back through the gate to
 * refresh(). The notes page also keeps the title and sections of the last requested drawing, and a
 * difference from them schedules a redraw, which raises the revision the preview follows. Dialog
 * answers may arrive late, so their callbacks hold guarded pointers.
 */
#include "ui/lecture/recorded_notes_tab.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/shape.h"
#include "library/format.h"
#include "library/lecture_store.h"
#include "library/notes_document.h"
#include "platform/atomic_file.h"
#include "ui/kit/animator.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/lecture/notes_tab_parts.h"
#include "ui/lecture/pdf_preview.h"
#include "ui/lecture/section_editor.h"
#include "ui/views/state_banners.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qs {

namespace RecordedNotesPresenter {

// No job and a reels job give the same empty result, so callers need not tell them apart. The job
// is returned as a copy and does not depend on the map afterwards.
std::optional<TranscriptionJob> job(const JobMap &jobs, const QUuid &lecture)
{
    const auto it = jobs.find(lecture);
    if (it == jobs.end() || it->second.kind == TranscriptionJob::Kind::reels)
        return std::nullopt;
    return it->second;
}

// An unfinished job wins over existing notes, while a failed one does not: a failed job with 3
// sections still gives notes, and with 0 sections gives empty, the page that carries the failure
// message. Progress therefore implies that a job exists, which refresh() relies on.
Mode mode(const std::optional<TranscriptionJob> &job, int sectionCount)
{
    if (job && job->state.which != TranscriptionJob::State::Case::failed)
        return Mode::progress;
    return sectionCount > 0 ? Mode::notes : Mode::empty;
}

Progress progress(const TranscriptionJob &job, const RecordingPhase &phase)
{
    using K = TranscriptionStage::Kind;
    const QString waiting = phase.is(RecordingPhase::Kind::idle) ? RecordedNotesTexts::waitingIdle
                                                                 : RecordedNotesTexts::waitingRecording;
    // stage is read only for a running job. A job in another state shows one of the two waiting
    // texts, chosen by whether a recording is in the way.
    if (job.state.which != TranscriptionJob::State::Case::running)
        return {waiting, std::nullopt};
    const TranscriptionStage &stage = job.state.stage;
    switch (stage.kind) {
    case K::downloading:
        return {RecordedNotesTexts::downloading, stage.fraction};
    case K::transcribing:
        return {RecordedNotesTexts::transcribing, stage.fraction};
    case K::findingBoard:
        return {RecordedNotesTexts::findingBoard, stage.fraction};
    // These two stages carry no fraction, even if the stage has one, so the tab shows the turning
    // indicator instead of the bar.
    case K::loadingModel:
        return {RecordedNotesTexts::loadingModel, std::nullopt};
    case K::writingNotes:
        return {RecordedNotesTexts::writingNotes, std::nullopt};
    // job() already filters out reels jobs, so this stage is not expected here; leaving the switch
    // gives it the waiting text.
    case K::cuttingReels:
        break;
    }
    return {waiting, std::nullopt};
}

// Only a failed job offers a retry, and its own message becomes the text. With no failed job, the
// message depends on whether the class already has a transcript, and the button carries a document
// symbol.
Empty empty(const std::optional<TranscriptionJob> &job, bool isTranscribed)
{
    if (job && job->state.which == TranscriptionJob::State::Case::failed)
        return {RecordedNotesTexts::failedTitle, job->state.message, RecordedNotesTexts::tryAgain, std::nullopt, true};
    return {RecordedNotesTexts::noNotesTitle,
            isTranscribed ? RecordedNotesTexts::transcribedMessage : RecordedNotesTexts::untranscribedMessage,
            RecordedNotesTexts::makeNotes, Symbol::docText, false};
}

QString pageCountText(int pages) { return QStringLiteral("\u00B7 %1 pages \u00B7 A4").arg(pages); }

QString sectionsSubtitle(int sections) { return QString::number(sections) + RecordedNotesTexts::editHint; }

// Each section ends with an empty entry, so the joined text ends in a line break. One section with
// one point gives the title, an empty line, the heading with its range, the bulleted point and a
// final break; no sections give the title and one break.
QString copyText(const QString &title, const QList<NotesSection> &sections)
{
    QStringList lines{title, QString()};
    for (const NotesSection &section : sections) {
        lines << section.heading + QStringLiteral(" (") + Format::duration(section.start) + QChar(0x2013)
                     + Format::duration(section.end) + QLatin1Char(')');
        for (const QString &point : section.keyPoints)
            lines << QStringLiteral("\u2022 ") + point;
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

// Both characters have a meaning in paths, so they can't stay in a file name. "Unit 3: A/B"
// becomes "Unit 3- A-B notes.pdf"; other characters pass through unchanged.
QString proposedFileName(const QString &title)
{
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return name + QStringLiteral(" notes.pdf");
}

} // namespace RecordedNotesPresenter

// The box belongs to the owner's top-level window, so window modality blocks that whole window and
// not just the tab. The caller has to open the box and arrange its deletion.
QMessageBox *makeRegenerateBox(QWidget *owner)
{
    auto *box = new QMessageBox(QMessageBox::Question, RecordedNotesTexts::confirmTitle,
                                RecordedNotesTexts::confirmTitle, QMessageBox::Cancel,
                                owner ? owner->window() : nullptr);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(RecordedNotesTexts::confirmMessage);
    // The accept button must stay the default one: the standard confirmer recognises a yes by
    // comparing the clicked button with the default button.
    box->setDefaultButton(box->addButton(RecordedNotesTexts::confirmAction, QMessageBox::AcceptRole));
    box->setWindowModality(Qt::WindowModal);
    return box;
}

// The returned function doesn't wait: open() comes back at once and the answer arrives through
// finished. Cancel and Escape both answer false. If the owner is destroyed first, done is not
// called at all.
RegenerateConfirmer standardRegenerateConfirmer()
{
    return [](QWidget *owner, std::function<void(bool)> done) {
        QMessageBox *box = makeRegenerateBox(owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QWidget> guard(owner);
        // The int is ignored because QMessageBox gives no standard result code for a custom
        // button; the clicked button itself is compared.
        QObject::connect(box, &QMessageBox::finished, box, [box, guard, done](int) {
            if (guard)
                done(box->clickedButton() == box->defaultButton());
        });
        box->open();
    };
}

bool copyNotesPDF(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    // Both files must exist before the paths are compared, since canonicalFilePath() is empty for
    // a missing file and two missing files would look like the same one.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    // The source is read completely before the target is touched, so an unreadable source leaves
    // the target as it was.
    QByteArray data;
    if (!readWholeFile(source, data))
        return false;
    // A write error arrives as an exception; it is turned into false here so that exportPDF() can
    // answer it with a toast.
    try {
        writeFileAtomically(target, data);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// MARK: BusyIndicator

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent), turn_(new Animator(0, this))
{
    setFixedSize(16, 16);
    connect(turn_, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

BusyIndicator::~BusyIndicator() = default;

// The turn starts when the indicator is shown, not when it is built, because refresh() hides it
// while a stage has a fraction.
void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    turn_->loop(0, 360, 900, QEasingCurve::Linear, Animator::LoopMode::restart, 40);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    turn_->setValue(0);
    QWidget::hideEvent(event);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset leaves a 12 by 12 circle in the 16 by 16 widget, so half of the pen's
    // width fits outside the outline without being clipped.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(color(ColorToken::line), 2));
    painter.drawEllipse(box);
    painter.setPen(QPen(color(ColorToken::muted), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock. The minus sign
    // makes the arc go clockwise: a value of 90 starts it at -1440, six o'clock. It spans 100
    // degrees.
    painter.drawArc(box, int(-turn_->value() * 16), 100 * 16);
}

// MARK: the highlighted panel behind the basic-notes texts

namespace {

// Stretches on all four sides keep the fixed-width column in the middle as the tab grows. The
// layout makes column a child of the page, and the page has no parent until the caller puts it in
// the stack.
QWidget *centred(QWidget *column, int width)
{
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    column->setFixedWidth(width);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(column);
    middle->addStretch();
    outer->addLayout(middle);
    outer->addStretch();
    return page;
}


} // namespace

void HighlightPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color(ColorToken::highlight);
    // The low alpha lets the surface behind the panel show through the tint.
    fill.setAlphaF(0.18);
    paintInkBordered(painter, QRectF(rect()), fill, 18, 2, color(ColorToken::ink));
}

// The side is cut down to whole pixels and fixed, so layouts can't stretch the symbol and
// paintEvent() can fill the whole rect.
SymbolIcon::SymbolIcon(Symbol symbol, double pointSize, SymbolWeight weight, ColorToken tint, QWidget *parent)
    : QWidget(parent), symbol_(symbol), weight_(weight), tint_(tint)
{
    const int side = int(symbolSide(pointSize));
    setFixedSize(side, side);
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, symbol_, weight_, QRectF(rect()), color(tint_));
}

QFrame *makeLineRule(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    // The rule is nothing but its background, so without auto-fill the palette colour set below
    // would not be painted.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, color(ColorToken::line));
    line->setPalette(p);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

QWidget *makeBasicNotesCallout()
{
    auto *panel = new HighlightPanel;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new TextLabel(RecordedNotesTexts::basicTitle, TypeStyle::bodySemibold, ColorToken::ink));
    column->addWidget(new TextLabel(RecordedNotesTexts::basicMessage, TypeStyle::small, ColorToken::muted));
    return panel;
}

// MARK: RecordedNotesTab

RecordedNotesTab::RecordedNotesTab(AppModel &model, LectureStore &store, Scheduler &scheduler,
                                   const QString &lectureId, std::function<void(double)> watch, QWidget *parent)
    : QWidget(parent),
      model_(model),
      store_(store),
      scheduler_(scheduler),
      lectureId_(QUuid(lectureId)),
      watch_(std::move(watch)),
      chooser_(standardSaveFileChooser()),
      confirmer_(standardRegenerateConfirmer()),
      gate_(new RefreshGate(this, [this] { refresh(); })),
      zoom_(std::make_shared<PDFZoom>()),
      stack_(new QStackedLayout(this))
{
    // The three pages must exist before refresh() runs, since it writes straight into their
    // widgets. The direct call at the end picks the right page at once instead of waiting for a
    // first signal.
    buildProgress();
    buildEmpty();
    buildNotes();
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::jobsChanged);
    gate_->watch(&model_, &AppModel::phaseChanged);
    refresh();
}

// The delayed redraw captures this, so it must not outlive the tab.
RecordedNotesTab::~RecordedNotesTab() { cancelRedraw(); }

// The bar and the busy indicator both sit in the column; refresh() shows exactly one of them,
// depending on whether the stage has a fraction.
void RecordedNotesTab::buildProgress()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    progressLabel_ = new TextLabel(QString(), TypeStyle::bodySemibold, ColorToken::ink);
    layout->addWidget(progressLabel_);
    bar_ = new ThinProgressBar(0, color(ColorToken::accent), 4);
    layout->addWidget(bar_);
    busy_ = new BusyIndicator;
    layout->addWidget(busy_, 0, Qt::AlignLeft);
    cancel_ = new SecondaryButton(RecordedNotesTexts::cancel, std::nullopt, ControlSize::small);
    layout->addWidget(cancel_, 0, Qt::AlignLeft);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_.cancelTranscription(lectureId_); });
    progressPage_ = centred(column, 320);
    stack_->addWidget(progressPage_);
}

void RecordedNotesTab::buildEmpty()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    emptyTitle_ = new TextLabel(QString(), TypeStyle::h3, ColorToken::ink);
    emptyTitle_->setHeading(true);
    emptyMessage_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted);
    emptyButton_ = new PrimaryButton(QString());
    layout->addWidget(emptyTitle_);
    layout->addWidget(emptyMessage_);
    layout->addWidget(emptyButton_, 0, Qt::AlignLeft);
    // One button serves both empty states. emptyRetries_ holds what the last refresh() decided,
    // and a failed job has to go before the new request is made.
    connect(emptyButton_, &QAbstractButton::clicked, this, [this] {
        if (emptyRetries_)
            model_.cancelTranscription(lectureId_);
        model_.askForNotes(lectureId_);
    });
    emptyPage_ = centred(column, 420);
    stack_->addWidget(emptyPage_);
}

void RecordedNotesTab::buildNotes()
{
    notesPage_ = new QWidget;
    auto *row = new QHBoxLayout(notesPage_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left: the toolbar over the PDF.
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    const NotesPDFToolbar toolbar = makeNotesPDFToolbar();
    pageCount_ = toolbar.pageCount;
    zoomOut_ = toolbar.zoomOut;
    zoomIn_ = toolbar.zoomIn;
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { zoom_->zoomOut(); });
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { zoom_->zoomIn(); });
    left->addLayout(toolbar.layout);
    // The folder is looked up once, while the page is built. Without one there is no preview and
    // preview_ stays null, which redraw() checks; the stretch keeps the toolbar at the top.
    const auto lecture = store_.lecture(lectureId_);
    if (lecture && lecture->folder) {
        preview_ = new PDFPreview(QDir(*lecture->folder).filePath(NotesDocument::pdfName), revision_, zoom_);
        left->addWidget(preview_, 1);
    } else {
        left->addStretch(1);
    }
    row->addLayout(left, 1);
    row->addWidget(makeLineRule(Qt::Vertical));

    // Right: the sections and the bar.
    auto *right = new QWidget;
    right->setFixedWidth(420);
    // The banner and the delete button are made here and handed to the column builder, which
    // places them and returns the other widgets that this tab updates or connects.
    basicBanner_ = makeBasicNotesCallout();
    deleteNotes_ = new SecondaryButton(RecordedNotesTexts::deleteNotes, Symbol::trash, ControlSize::small,
                                       SecondaryButton::Tone::danger);
    NotesSectionsColumn sections =
        buildNotesSectionsColumn(right, basicBanner_, deleteNotes_, QMargins(16, 16, 16, 16));
    noWriting_ = sections.noWriting;
    header_ = sections.header;
    editors_ = std::move(sections.editors);
    regenerate_ = sections.regenerate;
    copy_ = sections.copy;
    export_ = sections.exportButton;
    row->addWidget(right);

    // This only files a delete request with the model; the notes stay on screen until the store or
    // the jobs change.
    connect(deleteNotes_, &QAbstractButton::clicked, this,
            [this] { model_.setPendingDelete(DeleteRequest::ofNotes(lectureId_)); });
    // The answer can come after the tab is gone, hence the guarded pointer. confirmer_ is read at
    // the click, so one set after construction is used.
    connect(regenerate_, &QAbstractButton::clicked, this, [this] {
        QPointer<RecordedNotesTab> self(this);
        confirmer_(this, [self](bool again) {
            if (self && again)
                self->model_.askForNotes(self->lectureId_);
        });
    });
    connect(copy_, &QAbstractButton::clicked, this, &RecordedNotesTab::copyText);
    connect(export_, &QAbstractButton::clicked, this, &RecordedNotesTab::exportPDF);
    stack_->addWidget(notesPage_);
}

// isHidden() reflects the explicit setVisible() from refresh(), so the answer holds even while the
// tab itself is not on screen; isVisible() would be false then.
bool RecordedNotesTab::showsBar() const { return !bar_->isHidden(); }

QList<NotesSectionEditor *> RecordedNotesTab::editors() const { return editors_->widgets(); }

void RecordedNotesTab::refresh()
{
    using namespace RecordedNotesPresenter;
    const auto lecture = store_.lecture(lectureId_);
    // With the class gone from the store there is nothing left to draw, so the waiting redraw is
    // dropped and the page is left as it is.
    if (!lecture) {
        cancelRedraw();
        return;
    }
    const auto current = job(model_.jobs(), lectureId_);
    const Mode next = RecordedNotesPresenter::mode(current, int(lecture->sections.size()));
    // An empty input_ counts as entering too. That covers the first pass and guarantees that
    // input_ has a value wherever it is dereferenced below.
    const bool entering = next != mode_ || !input_;
    mode_ = next;
    switch (mode_) {
    case Mode::progress: {
        cancelRedraw();
        // Forgetting the input makes the next arrival at the notes page request a drawing even if
        // the title and sections come back identical.
        input_.reset();
        const Progress p = progress(*current, model_.phase());
        progressLabel_->setText(p.label);
        bar_->setVisible(p.fraction.has_value());
        busy_->setVisible(!p.fraction.has_value());
        if (p.fraction)
            bar_->setValue(*p.fraction);
        stack_->setCurrentWidget(progressPage_);
        break;
    }
    case Mode::empty: {
        cancelRedraw();
        input_.reset();
        const Empty e = empty(current, lecture->isTranscribed.get());
        emptyTitle_->setText(e.title);
        emptyMessage_->setText(e.message);
        emptyButton_->setTitle(e.button);
        emptyButton_->setSymbol(e.symbol);
        emptyRetries_ = e.retries;
        stack_->setCurrentWidget(emptyPage_);
        break;
    }
    case Mode::notes: {
        presentNotes(*lecture);
        stack_->setCurrentWidget(notesPage_);
        // Only the title and the sections decide about a redraw. Other store changes, such as a
        // new page count, update the labels without drawing the PDF again.
        const PDFInput input{lecture->title, lecture->sections};
        if (entering || input != *input_) {
            input_ = input;
            scheduleRedraw(input);
        }
        break;
    }
    }
}

void RecordedNotesTab::presentNotes(const Lecture &lecture)
{
    pageCount_->setText(RecordedNotesPresenter::pageCountText(lecture.notesPageCount));
    basicBanner_->setVisible(lecture.notesMode == NotesMode::basic);
    noWriting_->setVisible(lecture.noWritingDetected);
    if (const QString subtitle = RecordedNotesPresenter::sectionsSubtitle(int(lecture.sections.size()));
        header_->subtitleLabel()->text() != subtitle)
        header_->setSubtitle(subtitle);
    reconcileEditors(lecture);
}

// Editors are matched by section id. An existing one is given the current section through
// present() instead of being replaced. The two outer callbacks capture locals by reference, so
// they may run only during this call.
void RecordedNotesTab::reconcileEditors(const Lecture &lecture)
{
    editors_->reconcile(
        sectionIds(lecture),
        [&](int i) {
            const QUuid id = lecture.sections.at(i).id;
            return new NotesSectionEditor(model_, store_, scheduler_, lectureId_.toString(), lecture.sections.at(i),
                                          true, [this, id] {
                                              // This callback outlives the call, so it holds the
                                              // id by value and looks the editor up when pressed;
                                              // playback then starts at the section's current
                                              // start, not the one it was built with.
                                              if (NotesSectionEditor *editor = editors_->find(id); editor && watch_)
                                                  watch_(editor->section().start);
                                          });
        },
        [&](NotesSectionEditor *editor, int i) { editor->present(lecture, lecture.sections.at(i)); });
}

// The tab's first drawing happens immediately; later ones wait. Cancelling first restarts the
// wait: changes at 0 and 400 ms lead to one redraw at 1400 ms.
void RecordedNotesTab::scheduleRedraw(const PDFInput &)
{
    cancelRedraw();
    if (revision_ == 0) {
        redraw();
        return;
    }
    redrawTask_ = scheduler_.after(this, kRedrawDelayMs, [this] {
        // The id is cleared before drawing because the task has already fired; a refresh() set off
        // by the drawing then has no stale id to cancel.
        redrawTask_ = 0;
        redraw();
    });
}

// Zero stands for no waiting task, so this can be called at any time, and isRedrawPending() reads
// the same value.
void RecordedNotesTab::cancelRedraw()
{
    if (redrawTask_ != 0) {
        scheduler_.cancel(redrawTask_);
        redrawTask_ = 0;
    }
}

// The file is drawn before the revision goes up, because the preview reloads on the new number and
// would otherwise pick up the previous PDF.
void RecordedNotesTab::redraw()
{
    model_.redrawNotesPDF(lectureId_);
    ++revision_;
    if (preview_)
        preview_->setRevision(revision_);
}

// The lecture is read from the store at the press, so edits whose PDF redraw is still waiting are
// included in the text.
void RecordedNotesTab::copyText()
{
    if (const auto lecture = store_.lecture(lectureId_))
        copyNotesToClipboard(model_, *lecture);
}

void RecordedNotesTab::exportPDF()
{
    // Drawing first brings edits still inside the one-second wait into the exported file. If it
    // fails, no dialog opens.
    if (!model_.redrawNotesPDF(lectureId_))
        return;
    const auto lecture = store_.lecture(lectureId_);
    if (!lecture || !lecture->folder)
        return;
    const QString source = QDir(*lecture->folder).filePath(NotesDocument::pdfName);
    SaveFileRequest request;
    request.title = RecordedNotesTexts::saveTitle;
    request.acceptLabel = RecordedNotesTexts::saveAccept;
    request.proposedName = RecordedNotesPresenter::proposedFileName(lecture->title);
    request.filters = {QStringLiteral("PDF document (*.pdf)")};
    request.suffix = QStringLiteral("pdf");
    // The dialog may answer after the tab is gone, so the callback holds a guarded pointer and its
    // own copy of the source path. A missing or empty target means nothing was chosen and ends
    // without a toast.
    QPointer<RecordedNotesTab> self(this);
    chooser_(this, request, [self, source](std::optional<QString> target) {
        if (!self || !target || target->isEmpty())
            return;
        if (copyNotesPDF(source, *target))
            self->model_.show(RecordedNotesTexts::saved + QFileInfo(*target).fileName(), ToastKind::success);
        else
            self->model_.show(RecordedNotesTexts::saveFailed, ToastKind::error);
    });
}

} // namespace qs
