/*
 * Decides what a lecture's transcript column shows and keeps its widgets in step with the store,
 * the model and the playback. The free functions reduce a lecture, its job and the recording phase
 * to one Content value without touching widgets; refresh() then turns that value into visible
 * pages and texts. The constructor builds three hidden pages, lets a refresh gate watch the store
 * and the model, and calls refresh() once itself. Playback time takes a separate path straight to
 * the paragraph widgets, so a tick never recomputes the content. Clicks go back to the model, the
 * store or the playback.
 */
#include "ui/lecture/transcript_panel.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "library/lecture_store.h"
#include "library/processing_services.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/lecture/playback.h"
#include "ui/lecture/processing_view.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/transcript_paragraph.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qs {

namespace TranscriptPresenter {

namespace {

bool isEnglishJob(const TranscriptionJob &job) { return job.kind == TranscriptionJob::Kind::english; }

} // namespace

// A job of any other kind gives the same nullopt as no job at all, so content() then goes by the
// lecture's own state.
std::optional<TranscriptionJob> job(const JobMap &jobs, const QUuid &lecture)
{
    const auto it = jobs.find(lecture);
    if (it == jobs.end())
        return std::nullopt;
    if (it->second.kind != TranscriptionJob::Kind::transcript && !isEnglishJob(it->second))
        return std::nullopt;
    return it->second;
}

// Starts from the notes tab's wording and overrides it only for a running job whose stage reads
// differently here. The fraction pointer may be null; otherwise it is written on every call, with
// nullopt when there is nothing to measure. The label "Translating your class" with a fraction of
// 0.5 becomes "Translating your class: 50%".
QString progressLabel(const TranscriptionJob &job, const RecordingPhase &phase, std::optional<double> *fraction)
{
    using K = TranscriptionStage::Kind;
    // Waiting, downloading and loading read as on the notes tab.
    RecordedNotesPresenter::Progress p = RecordedNotesPresenter::progress(job, phase);
    if (job.state.which == TranscriptionJob::State::Case::running) {
        const TranscriptionStage &stage = job.state.stage;
        switch (stage.kind) {
        case K::downloading:
        case K::loadingModel: break;
        case K::transcribing:
            // A plain transcript job keeps the label it already has; only the English one is
            // renamed.
            if (isEnglishJob(job))
                p = {TranscriptPanelTexts::translating, stage.fraction};
            break;
        case K::findingBoard:
        case K::cuttingReels:
        case K::writingNotes:
            // Another stage's work reads as waiting here.
            p = RecordedNotesPresenter::progress(TranscriptionJob{job.kind, TranscriptionJob::State::waiting()}, phase);
            break;
        }
    }
    if (fraction)
        *fraction = p.fraction;
    if (!p.fraction)
        return p.label;
    return p.label + QStringLiteral(": ") + QString::number(truncatedPercent(*p.fraction)) + QStringLiteral("%");
}

QString modelName(WhisperModel model)
{
    // These names are identifiers as well as texts: downloadNote() compares them and hands them to
    // isDownloaded().
    return model == WhisperModel::largeV3 ? TranscriptPanelTexts::largeModel : TranscriptPanelTexts::smallModel;
}

// Empty when there is no model name, no service or nothing left to download, so callers can append
// the result without a check.
QString downloadNote(const std::optional<QString> &model, const TranscriptionService *transcriber)
{
    if (!model || !transcriber || transcriber->isDownloaded(*model))
        return QString();
    // Any name other than the large model's gets the smaller figure.
    const QString size = *model == TranscriptPanelTexts::largeModel ? QStringLiteral("610 MB") : QStringLiteral("480 MB");
    return TranscriptPanelTexts::downloadHead + size + TranscriptPanelTexts::downloadTail;
}

// The order of the checks is the rule: existing paragraphs win over a running job, an active job
// over one that stopped, and any job over the lecture's flags. Switching to a script that already
// has paragraphs therefore shows them even while an English job runs.
Content content(const Lecture &lecture, const std::optional<TranscriptionJob> &job, const RecordingPhase &phase,
                WhisperModel model, const TranscriptionService *transcriber)
{
    Content c;
    const auto &transcripts = lecture.transcripts.get();
    // A missing entry and an empty one differ below: for a transcribed lecture, missing means not
    // made in this script, empty means made without finding speech.
    const auto entry = transcripts.find(lecture.script);
    const bool hasEntry = entry != transcripts.end();
    if (hasEntry && !entry->second.isEmpty()) {
        c.mode = Content::Mode::transcript;
        return c;
    }
    if (job && job->isActive()) {
        c.mode = Content::Mode::progress;
        c.label = progressLabel(*job, phase, &c.fraction);
        return c;
    }
    c.mode = Content::Mode::note;
    // Only a job that is present but no longer active gets here, and it is presented as failed
    // with its own message.
    if (job) {
        c.title = TranscriptPanelTexts::failedTitle;
        c.text = job->state.message;
        c.action = TranscriptPanelTexts::tryAgain;
        c.does = Content::Action::retry;
        return c;
    }
    const bool transcribed = lecture.isTranscribed.get();
    // The entry must be empty here, since a filled one returned at the top. No action is set, so
    // the note has no button.
    if (transcribed && hasEntry) {
        c.title = TranscriptPanelTexts::noSpeechTitle;
        c.text = TranscriptPanelTexts::noSpeechText;
        return c;
    }
    // Only English is offered as a translation. Another script without an entry falls through to a
    // full transcription, even if the lecture counts as transcribed.
    if (transcribed && lecture.script == CaptionScript::english) {
        c.title = TranscriptPanelTexts::noEnglishTitle;
        // The download sentence is about the service's translation model, not the model passed in,
        // which is for transcribing.
        c.text = TranscriptPanelTexts::noEnglishText
               + downloadNote(transcriber ? std::optional(transcriber->translationModel()) : std::nullopt,
                              transcriber);
        c.action = TranscriptPanelTexts::translate;
        c.does = Content::Action::translate;
        return c;
    }
    c.title = TranscriptPanelTexts::noTranscriptTitle;
    c.text = TranscriptPanelTexts::noTranscriptText + downloadNote(modelName(model), transcriber);
    c.action = TranscriptPanelTexts::makeTranscript;
    c.does = Content::Action::transcribe;
    return c;
}

} // namespace TranscriptPresenter

namespace {

constexpr int kPadding = 24;

QVBoxLayout *paddedColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);
    return column;
}

} // namespace

// The model, store and playback are kept by reference and must outlive the panel. The gate is
// created before any widget exists, but it watches nothing until the pages are built, because
// refresh() uses their widgets unchecked.
TranscriptPanel::TranscriptPanel(AppModel &model, LectureStore &store, Scheduler &, QString lectureID,
                                 Playback &playback, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), lectureID_(QUuid::fromString(lectureID)), playback_(playback),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget;
    auto *headerColumn = paddedColumn(header);
    headerColumn->addWidget(new TextLabel(TranscriptPanelTexts::title, TypeStyle::h3, ColorToken::ink));
    toggle_ = new ScriptToggle(
        [this] {
            // Reads the store on each call instead of keeping a copy; hinglish is the answer when
            // the lecture is not there.
            const auto lecture = store_.lecture(lectureID_);
            return lecture ? lecture->script : CaptionScript::hinglish;
        },
        [this](const CaptionScript &script) {
            // Only the store is written here; the panel relies on lecturesChanged to bring the new
            // script back through refresh().
            store_.update(lectureID_, [script](Lecture &l) { l.script = script; });
        },
        true);
    headerColumn->addWidget(toggle_, 0, Qt::AlignLeft);
    outer->addWidget(header);
    outer->addWidget(new RowDivider);

    transcript_ = buildTranscript();
    progress_ = buildProgress();
    note_ = buildNote();
    outer->addWidget(transcript_, 1);
    outer->addWidget(progress_);
    outer->addWidget(note_);
    // With the transcript page hidden, this stretch takes the spare height and the short pages
    // stay at the top. With it visible, the page's factor of 1 wins.
    outer->addStretch(0);
    // refresh() returns early for an unknown lecture, which would otherwise leave all three pages
    // visible at once.
    transcript_->hide();
    progress_->hide();
    note_->hide();

    connect(&playback_, &Playback::timeChanged, this, &TranscriptPanel::follow);
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::jobsChanged);
    gate_->watch(&model_, &AppModel::phaseChanged);
    gate_->watch(&model_, &AppModel::whisperModelChanged);
    refresh();
}

QWidget *TranscriptPanel::buildTranscript()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there: the paragraphs keep one width, never laid out twice for a scroll bar coming and going.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    paragraphColumn_ = new QVBoxLayout(content);
    paragraphColumn_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    paragraphColumn_->setSpacing(24);
    // This stretch must stay the last item: refresh() inserts paragraphs in front of it, and it
    // keeps a short transcript at the top.
    paragraphColumn_->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    column->addWidget(new RowDivider);
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(kPadding, 0, kPadding, kPadding);
    footerColumn->setSpacing(12);
    footerColumn->addWidget(new TextLabel(TranscriptPanelTexts::footer, TypeStyle::small, ColorToken::muted));
    export_ = new SecondaryButton(TranscriptPanelTexts::exportSrt, Symbol::captionsBubble, ControlSize::small);
    connect(export_, &QAbstractButton::clicked, this, &TranscriptPanel::exportSubtitles);
    footerColumn->addWidget(export_, 0, Qt::AlignLeft);
    column->addWidget(footer);
    return page;
}

QWidget *TranscriptPanel::buildProgress()
{
    auto *page = new QWidget;
    auto *column = paddedColumn(page);
    progressLabel_ = new TextLabel(QString(), TypeStyle::bodySemibold, ColorToken::ink);
    progressBar_ = new ThinProgressBar(0, Palette::accent(), 6);
    cancel_ = new SecondaryButton(TranscriptPanelTexts::cancel, std::nullopt, ControlSize::small);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_.cancelTranscription(lectureID_); });
    column->addWidget(progressLabel_);
    column->addWidget(progressBar_);
    column->addWidget(cancel_, 0, Qt::AlignLeft);
    return page;
}

QWidget *TranscriptPanel::buildNote()
{
    auto *page = new QWidget;
    auto *column = paddedColumn(page);
    noteTitle_ = new TextLabel(QString(), TypeStyle::bodySemibold, ColorToken::ink);
    noteText_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    noteButton_ = new PrimaryButton(QString(), std::nullopt, ControlSize::small);
    connect(noteButton_, &QAbstractButton::clicked, this, &TranscriptPanel::runAction);
    column->addWidget(noteTitle_);
    column->addWidget(noteText_);
    column->addWidget(noteButton_, 0, Qt::AlignLeft);
    return page;
}

// Updates in two independent steps, each behind its own comparison: the paragraph widgets against
// shown_, the pages and texts against presented_. If the lecture is gone from the store, the last
// state stays on screen.
void TranscriptPanel::refresh()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    toggle_->refresh();
    using Mode = TranscriptPresenter::Content::Mode;
    const TranscriptPresenter::Content c =
        TranscriptPresenter::content(*lecture, TranscriptPresenter::job(model_.jobs(), lectureID_), model_.phase(),
                                     model_.whisperModel(), model_.transcriber());

    // Paragraphs are made anew only when they or the script change; the
    // painted widgets keep their layout otherwise.
    const auto &transcripts = lecture->transcripts.get();
    const auto entry = transcripts.find(lecture->script);
    // The script is compared too because it also decides the paragraphs' fonts. A missing entry
    // counts as an empty list, so going from one to the other rebuilds nothing.
    Shown shown{lecture->script, entry == transcripts.end() ? QList<TranscriptParagraph>() : entry->second};
    if (shown_.update(shown)) {
        // Deleting a widget also takes it out of its layout and parent. The pointers dangle until
        // clear(), so nothing may use paragraphs_ in between.
        for (TranscriptParagraphView *paragraph : paragraphs_)
            delete paragraph;
        paragraphs_.clear();
        paragraphs_.reserve(size_t(shown.paragraphs.size()));
        QWidget *content = scroll_->widget();
        for (const TranscriptParagraph &p : shown.paragraphs) {
            auto *paragraph = new TranscriptParagraphView(p.start, p.tokens, shown.script, content);
            // Without this, a player standing still would leave the new paragraph without a
            // highlight until its time next changed.
            paragraph->setPosition(playback_.time());
            connect(paragraph, &TranscriptParagraphView::seekRequested, this, &TranscriptPanel::seek);
            // The index just before the closing stretch: with two paragraphs and the stretch the
            // count is 3, so the third paragraph goes in at 2.
            paragraphColumn_->insertWidget(paragraphColumn_->count() - 1, paragraph);
            paragraphs_.push_back(paragraph);
        }
    }

    // In transcript mode the content carries no text, so two different transcripts compare equal
    // here. That is why the paragraphs are handled before this return.
    if (!presented_.update(c))
        return;
    transcript_->setVisible(c.mode == Mode::transcript);
    progress_->setVisible(c.mode == Mode::progress);
    note_->setVisible(c.mode == Mode::note);
    // Fields that don't belong to the mode are at their defaults, so this also clears the texts of
    // the hidden pages.
    progressLabel_->setText(c.label);
    progressBar_->setVisible(c.fraction.has_value());
    progressBar_->setValue(c.fraction.value_or(0));
    noteTitle_->setText(c.title);
    noteText_->setText(c.text);
    noteButton_->setVisible(c.action.has_value());
    noteButton_->setTitle(c.action.value_or(QString()));
}

// Every paragraph gets the time, not just the one being spoken, because the one just left has to
// drop its highlight.
void TranscriptPanel::follow(double time)
{
    // Each paragraph repaints only when its current word changes.
    for (TranscriptParagraphView *paragraph : paragraphs_)
        paragraph->setPosition(time);
}

void TranscriptPanel::seek(double source)
{
    // Playback::jump moves the highlight first, then seeks the edited
    // position when an edited item plays, exactly, and plays.
    playback_.jump(source);
}

// Acts on the content last presented, so a click does what the button said rather than what a
// fresh look at the model would give.
void TranscriptPanel::runAction()
{
    using Action = TranscriptPresenter::Content::Action;
    const auto &c = presented_.last();
    if (!c)
        return;
    switch (c->does) {
    case Action::none: break;
    case Action::retry: {
        // Copied before the cancel, so the kind is still known afterwards whatever the cancel does
        // to the job map. If the job is already gone, a transcript is requested.
        const auto failed = TranscriptPresenter::job(model_.jobs(), lectureID_);
        model_.cancelTranscription(lectureID_);
        if (failed && failed->kind == TranscriptionJob::Kind::english)
            model_.requestEnglish(lectureID_);
        else
            model_.requestTranscript(lectureID_);
        break;
    }
    case Action::translate: model_.requestEnglish(lectureID_); break;
    case Action::transcribe: model_.requestTranscript(lectureID_); break;
    }
}

// Takes the lecture from the store at the click, so the export gets its present script and text.
// Without a path there is nothing to reveal, and revealFiles may be unset.
void TranscriptPanel::exportSubtitles()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    const std::optional<QString> path = model_.exportSubtitles(*lecture);
    if (path && model_.revealFiles)
        model_.revealFiles({*path});
}

} // namespace qs
