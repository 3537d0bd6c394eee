/*
 * Shows how far the processing of one lecture has come, or where it failed, with buttons to cancel
 * or retry. The functions in ProcessingPresenter turn a lecture's status into texts and step rows
 * without touching widgets. The constructor builds the whole page once, with the running and the
 * failed block side by side in the same card; refresh() then takes a snapshot of store and model,
 * and fills in and shows what fits the status. Button clicks change the store or the model rather
 * than the widgets, and those changes come back through the refresh gate.
 */
#include "ui/lecture/processing_view.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/shape.h"
#include "library/format.h"
#include "ui/kit/banner.h"
#include "ui/kit/card.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/lecture/back_button.h"
#include "ui/views/state_banners.h"
#include "ui/views/thumbnails.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

// Cuts the fraction off instead of rounding, so 0.876 gives 87 and 100 is not shown before the
// work reaches it. NaN and infinity give 0.
int truncatedPercent(double fraction)
{
    const double percent = fraction * 100;
    if (!std::isfinite(percent))
        return 0;
    // Converting a double beyond the range of int is undefined, so the value is first limited to a
    // billion either way, which a 32-bit int can hold.
    return int(std::trunc(std::clamp(percent, -1e9, 1e9)));
}

namespace ProcessingPresenter {

// Whole minutes, cut off: 3599 seconds give 59. Zero, negative and non-finite durations give 0,
// and the cap keeps the conversion to int within range.
int minutes(double duration)
{
    if (!std::isfinite(duration) || duration <= 0)
        return 0;
    return int(std::trunc(std::min(duration, 1e9) / 60));
}

StepTexts texts(ProcessingStep step, double duration, bool basicNotesOnly)
{
    using T = ProcessingTexts;
    const int whole = minutes(duration);
    switch (step) {
    case ProcessingStep::transcribing:
        return {T::transcribingHead + QString::number(whole) + T::transcribingTail,
                QString::number(std::max(whole, 1)) + T::transcribedTail};
    case ProcessingStep::findingBoard: return {T::boardActive, T::boardDone};
    case ProcessingStep::writingNotes: return {basicNotesOnly ? T::notesBasicActive : T::notesAiActive, T::notesDone};
    case ProcessingStep::cuttingReels: return {T::reelsActive, T::reelsDone};
    }
    return {};
}

// Derives each row from the position of its step relative to status.step, compared by raw value.
// If the step with value 2 is being processed, step 1 is done, step 2 active and step 3 pending;
// after a failure there, step 2 is failed and the others stay the same.
std::vector<ProgressSteps::Step> steps(const Lecture &lecture, bool basicNotesOnly)
{
    using State = ProgressSteps::StepState;
    const LectureStatus &status = lecture.status;
    std::vector<ProgressSteps::Step> list;
    for (ProcessingStep step : allProcessingSteps) {
        const StepTexts words = texts(step, lecture.duration, basicNotesOnly);
        ProgressSteps::Step row{rawValue(step), title(step), std::nullopt, State::pending};
        switch (status.kind) {
        case LectureStatus::Kind::ready: row.state = State::done; break;
        // Nothing has started yet, so each row keeps the pending state it was created with.
        case LectureStatus::Kind::recorded: break;
        case LectureStatus::Kind::processing:
        case LectureStatus::Kind::failed:
            if (rawValue(step) < rawValue(status.step))
                row.state = State::done;
            else if (step == status.step)
                row.state = status.kind == LectureStatus::Kind::processing ? State::active : State::failed;
            break;
        }
        // The detail line follows from the state just chosen, so this switch has to come second.
        // Pending rows keep an empty detail.
        switch (row.state) {
        case State::done: row.detail = words.done; break;
        case State::active: row.detail = words.active; break;
        case State::failed:
            // Only a failed render has its own words here; other reasons share one text, and the
            // banner made in showFailure() gives the specific message.
            row.detail = status.reason == FailureReason::renderFailed ? ProcessingTexts::renderFailed
                                                                      : ProcessingTexts::stopped;
            break;
        case State::pending: break;
        }
        list.push_back(row);
    }
    return list;
}

QString title(const LectureStatus &status)
{
    return status.kind == LectureStatus::Kind::failed ? ProcessingTexts::titleFailed : ProcessingTexts::titleRunning;
}

QString subtitle(const Lecture &lecture)
{
    return lecture.title + QStringLiteral(" \u00b7 ") + Format::duration(lecture.duration);
}

// Only 1 takes the singular text; 5 gives "About 5 minutes left".
QString minutesLeft(int minutes)
{
    if (minutes == 1)
        return ProcessingTexts::oneMinuteLeft;
    return QStringLiteral("About ") + QString::number(minutes) + QStringLiteral(" minutes left");
}

QString percent(double progress)
{
    // The leading dot separates this label from the minutes label before it in the same row: 0.876
    // reads "· 87%".
    return QStringLiteral("\u00b7 ") + QString::number(truncatedPercent(progress)) + QStringLiteral("%");
}

QString failedTitle(ProcessingStep step) { return title(step) + ProcessingTexts::didntFinish; }

QString failedNote(ProcessingStep step)
{
    return step == ProcessingStep::cuttingReels ? ProcessingTexts::reelsNote : ProcessingTexts::safeNote;
}

} // namespace ProcessingPresenter

namespace {

// Shared by the picture and both note cards, so the side panel keeps one width.
constexpr int kSideWidth = 300;
constexpr int kMaxWidth = 980;

// An ink-bordered surface block holding a column.
class NoteCard : public QWidget {
public:
    NoteCard(Symbol symbol, const QString &title, const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *icon = new SymbolBox(symbol, this);
        head->addWidget(icon, 0, Qt::AlignVCenter);
        auto *label = new TextLabel(title, TypeStyle::bodySemibold, ColorToken::ink, this);
        head->addWidget(label, 1);
        column->addLayout(head);
        column->addWidget(new TextLabel(text, TypeStyle::small, ColorToken::muted, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintInkBordered(painter, QRectF(rect()), Palette::surface(), 18, 2, Palette::ink());
    }

private:
    class SymbolBox : public QWidget {
    public:
        SymbolBox(Symbol symbol, QWidget *parent) : QWidget(parent), symbol_(symbol)
        {
            // Rounded up, so a symbol with a fractional side is not cut off at the edge of its
            // box.
            const int side = int(std::ceil(symbolSide(15)));
            setFixedSize(side, side);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            paintSymbol(painter, symbol_, SymbolWeight::regular, QRectF(rect()), Palette::ink());
        }

    private:
        Symbol symbol_;
    };
};

// The class picture with rounded corners and an ink rim.
class FramedPicture : public QWidget {
public:
    explicit FramedPicture(QWidget *parent) : QWidget(parent)
    {
        // 300 / 1.6 is 187.5, which rounds to a height of 188.
        setFixedSize(kSideWidth, int(std::round(kSideWidth / 1.6)));
    }

    // Takes ownership of picture and deletes the one before it. build() must have run first,
    // because the picture is stacked below the rim.
    void setPicture(QWidget *picture)
    {
        delete picture_;
        picture_ = picture;
        picture_->setParent(this);
        picture_->setGeometry(rect());
        const QPainterPath shape = roundedRectPath(QRectF(rect()), 18);
        // A mask either shows or hides a whole pixel, so the cut corners are jagged; the
        // antialiased rim painted over them covers that edge.
        picture_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        // setParent() hides a widget, so it has to be shown explicitly.
        picture_->show();
        // A newly added child lies on top of its siblings and would otherwise cover the rim.
        picture_->stackUnder(rim_);
    }

    void build() { rim_ = new Rim(this); rim_->setGeometry(rect()); }

private:
    class Rim : public QWidget {
    public:
        explicit Rim(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintInkBorderedStroke(painter, QRectF(rect()), 18, 2, Palette::ink());
        }
    };

    QWidget *picture_ = nullptr;
    Rim *rim_ = nullptr;
};

} // namespace

ProcessingView::ProcessingView(AppModel &model, LectureStore &store, Scheduler &, QString lectureID, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), lectureID_(QUuid::fromString(lectureID))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget(page);
    // In a wider window the layout centres the body: a page of 1200 leaves 110 free on either
    // side.
    body_->setMaximumWidth(kMaxWidth);
    centre->addWidget(body_);
    scroll->setWidget(page);

    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    column->setAlignment(Qt::AlignTop);
    // Going back only closes the page; unlike the cancel button, it leaves the processing alone.
    back_ = new BackButton(ProcessingTexts::back, [this] { model_.setOpenLectureID(std::nullopt); }, body_);
    column->addWidget(back_, 0, Qt::AlignLeft);

    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    column->addLayout(row);

    // The steps panel.
    auto *panel = new QVBoxLayout;
    panel->setSpacing(24);
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    title_ = new TextLabel(QString(), TypeStyle::h1, ColorToken::ink, body_);
    title_->setHeading(true);
    header->addWidget(title_);
    subtitle_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted, body_);
    header->addWidget(subtitle_);
    panel->addLayout(header);
    offline_ = new OfflineBanner(body_);
    panel->addWidget(offline_);

    auto *inside = new QWidget;
    auto *insideColumn = new QVBoxLayout(inside);
    insideColumn->setContentsMargins(0, 0, 0, 0);
    insideColumn->setSpacing(16);
    steps_ = new ProgressSteps({}, inside);
    insideColumn->addWidget(steps_);

    // Both this block and failed_ exist from the start, and refresh() shows at most one of them,
    // since a status has a single kind.
    running_ = new QWidget(inside);
    auto *runningColumn = new QVBoxLayout(running_);
    runningColumn->setContentsMargins(0, 0, 0, 0);
    runningColumn->setSpacing(12);
    bar_ = new ThinProgressBar(0, Palette::accent(), 6, running_);
    runningColumn->addWidget(bar_);
    auto *runningRow = new QHBoxLayout;
    minutes_ = new TextLabel(QString(), TypeStyle::bodySemibold, ColorToken::ink, running_);
    minutes_->setWrap(TextBlock::Wrap::singleLine);
    percent_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted, running_);
    percent_->setWrap(TextBlock::Wrap::singleLine);
    cancel_ = new SecondaryButton(ProcessingTexts::cancel, std::nullopt, ControlSize::small,
                                  SecondaryButton::Tone::normal, running_);
    runningRow->addWidget(minutes_);
    runningRow->addWidget(percent_);
    runningRow->addStretch(1);
    runningRow->addWidget(cancel_);
    runningColumn->addLayout(runningRow);
    insideColumn->addWidget(running_);

    failed_ = new QWidget(inside);
    // Kept as a member because showFailure() later inserts the banner above the row of buttons.
    failedColumn_ = new QVBoxLayout(failed_);
    failedColumn_->setContentsMargins(0, 0, 0, 0);
    failedColumn_->setSpacing(12);
    auto *failedRow = new QHBoxLayout;
    failedNote_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted, failed_);
    basicNotes_ = new SecondaryButton(ProcessingTexts::makeBasicNotes, std::nullopt, ControlSize::small,
                                      SecondaryButton::Tone::normal, failed_);
    retry_ = new PrimaryButton(ProcessingTexts::retry, Symbol::arrowClockwise, ControlSize::small, failed_);
    failedRow->addWidget(failedNote_, 1);
    failedRow->addWidget(basicNotes_);
    failedRow->addWidget(retry_);
    failedColumn_->addLayout(failedRow);
    insideColumn->addWidget(failed_);

    panel->addWidget(new Card(inside, 24, true, false, 18, body_));
    panel->addStretch(1);
    row->addLayout(panel, 1);

    // The side panel.
    auto *side = new QVBoxLayout;
    side->setContentsMargins(0, 76, 0, 0);
    side->setSpacing(16);
    auto *picture = new FramedPicture(body_);
    // The rim must exist before the refresh() at the end of this constructor, which may already
    // set a picture.
    picture->build();
    thumbnailHolder_ = picture;
    side->addWidget(picture);
    auto *close = new NoteCard(Symbol::bellBadge, ProcessingTexts::closeTitle, ProcessingTexts::closeText, body_);
    close->setFixedWidth(kSideWidth);
    side->addWidget(close);
    auto *privacy = new NoteCard(Symbol::lock, ProcessingTexts::privacyTitle, ProcessingTexts::privacyText, body_);
    privacy->setFixedWidth(kSideWidth);
    side->addWidget(privacy);
    side->addStretch(1);
    row->addLayout(side);

    // Stops the work in the store first and then closes the page by clearing the open lecture.
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        store_.cancelProcessing(lectureID_);
        model_.setOpenLectureID(std::nullopt);
    });
    connect(basicNotes_, &QAbstractButton::clicked, this,
            [this] { model_.show(ProcessingTexts::makingBasicNotes, ToastKind::info); });
    // The page stays open; the new status arrives through lecturesChanged.
    connect(retry_, &QAbstractButton::clicked, this, [this] { store_.retry(lectureID_); });

    // The gate covers later changes of the lecture, the basic-notes setting and the simulated
    // states; the direct call below fills the page for the first time.
    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::basicNotesOnlyChanged);
    gate_->watch(&model_, &AppModel::simulatedChanged);
    refresh();
}

void ProcessingView::showFailure(ProcessingStep step, FailureReason reason)
{
    // The same step and reason keep their banner, so refreshes caused by other changes do not
    // rebuild it.
    if (shownFailure_ == std::pair(step, reason))
        return;
    shownFailure_ = std::pair(step, reason);
    // Deleting a widget also takes it out of its layout, so the new banner can go in at index 0
    // without leaving a gap.
    delete failure_;
    failure_ = new Banner(ProcessingPresenter::failedTitle(step), message(reason), Banner::Kind::error,
                          Symbol::exclamationmarkTriangle, failed_);
    failedColumn_->insertWidget(0, failure_);
    failedNote_->setText(ProcessingPresenter::failedNote(step));
}

void ProcessingView::refresh()
{
    // Everything the page depends on is gathered into one value, so a signal that changed none of
    // it ends at the check below. A new input of this page has to be added to State as well, or
    // its changes would not be noticed.
    State state{store_.lecture(lectureID_), model_.basicNotesOnly(),
                model_.simulated().count(SimulatedState::offline) > 0};
    if (!presented_.update(state))
        return;
    // Without its lecture the page goes blank, and the return below keeps the code from reading an
    // empty optional.
    body_->setVisible(state.lecture.has_value());
    if (!state.lecture)
        return;
    const Lecture &lecture = *state.lecture;
    title_->setText(ProcessingPresenter::title(lecture.status));
    subtitle_->setText(ProcessingPresenter::subtitle(lecture));
    offline_->setVisible(state.offline);
    steps_->setSteps(ProcessingPresenter::steps(lecture, state.basicNotesOnly));

    const bool processing = lecture.status.kind == LectureStatus::Kind::processing;
    const bool failed = lecture.status.kind == LectureStatus::Kind::failed;
    running_->setVisible(processing);
    failed_->setVisible(failed);
    // Progress and minutes are written only while processing; at other times their block is hidden
    // and keeps its last values.
    if (processing) {
        bar_->setValue(lecture.status.progress);
        minutes_->setText(ProcessingPresenter::minutesLeft(lecture.status.minutesLeft));
        percent_->setText(ProcessingPresenter::percent(lecture.status.progress));
    }
    if (failed)
        showFailure(lecture.status.step, lecture.status.reason);
    // A thumbnail is built only when the topic differs from the one shown, not on each progress
    // update.
    if (shownTopic_ != lecture.topic) {
        shownTopic_ = lecture.topic;
        // The constructor stored a FramedPicture in thumbnailHolder_, which is what makes this
        // cast valid; putting another widget type there would break it.
        static_cast<FramedPicture *>(thumbnailHolder_)
            ->setPicture(new LectureThumbnail(lecture.topic, true, std::nullopt));
    }
}

} // namespace qs
