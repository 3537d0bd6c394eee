/*
 * Separates the wording of a processing screen from the widget that shows it. The functions in
 * ProcessingPresenter turn a lecture, a status, a step or a plain number into text and step lists
 * without needing a widget. ProcessingView holds a lecture's id rather than the lecture itself,
 * and gathers what it depends on into a State that can be compared as one value. Its child widgets
 * are exposed through read-only accessors, while their contents are the business of the private
 * refresh() and showFailure().
 */
#pragma once

#include "library/lecture.h"
#include "ui/kit/progress_steps.h"
#include "ui/kit/refresh_gate.h"

#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace qs {

// Forward declarations keep the kit headers out of this one, so code that calls members on what
// the accessors return must include those headers itself. ProgressSteps is included in full
// because its nested type Step appears in a signature, and a nested type can't be declared ahead.
class AppModel;
class BackButton;
class Banner;
class LectureStore;
class PrimaryButton;
class Scheduler;
class SecondaryButton;
class TextLabel;
class ThinProgressBar;

// A fraction as a whole percent, cut toward zero; 0 for a value that is not finite.
int truncatedPercent(double fraction);

struct ProcessingTexts {
    static inline const QString back = QStringLiteral("Library");
    static inline const QString titleRunning = QStringLiteral("Turning your class into notes and reels");
    static inline const QString titleFailed = QStringLiteral("One step didn't finish");
    // Heads and tails carry their own spaces, so a number goes between them with nothing added:
    // "Transcribing " + "42" + " min of Hinglish speech on your computer".
    static inline const QString transcribingHead = QStringLiteral("Transcribing ");
    static inline const QString transcribingTail = QStringLiteral(" min of Hinglish speech on your computer");
    static inline const QString transcribedTail = QStringLiteral(" min transcribed, fillers marked");
    static inline const QString boardActive = QStringLiteral("Looking for moments when the pen stops and the board settles");
    // The counts here, as in notesDone, reelsDone and renderFailed, are fixed text and don't
    // follow a lecture's contents.
    static inline const QString boardDone = QStringLiteral("14 board moments found");
    static inline const QString notesBasicActive = QStringLiteral("Making basic notes on your computer");
    static inline const QString notesAiActive = QStringLiteral("Writing headings and key points with AI");
    static inline const QString notesDone = QStringLiteral("5 sections, 6 pages");
    static inline const QString reelsActive = QStringLiteral("Picking 3 to 5 self-contained explanations");
    static inline const QString reelsDone = QStringLiteral("4 reels ready");
    static inline const QString renderFailed = QStringLiteral("Reel 3 of 4 couldn't be rendered");
    static inline const QString stopped = QStringLiteral("Stopped");
    static inline const QString oneMinuteLeft = QStringLiteral("About 1 minute left");
    static inline const QString cancel = QStringLiteral("Cancel");
    // The leading space lets this follow a name directly.
    static inline const QString didntFinish = QStringLiteral(" didn't finish");
    static inline const QString reelsNote = QStringLiteral("Your notes, captions and video are ready. Only the reels need a retry.");
    static inline const QString safeNote = QStringLiteral("Your original recording is safe.");
    static inline const QString makeBasicNotes = QStringLiteral("Make basic notes");
    static inline const QString makingBasicNotes = QStringLiteral("Making basic notes on your computer…");
    static inline const QString retry = QStringLiteral("Retry");
    static inline const QString closeTitle = QStringLiteral("You can close this window");
    static inline const QString closeText = QStringLiteral(
        "Processing keeps going in the background. We'll send a notification when your notes and reels are ready.");
    static inline const QString privacyTitle = QStringLiteral("Stays on your computer");
    // The two literals are joined into one, so the space after "video" must stay or the sentence
    // would read "videoor audio".
    static inline const QString privacyText = QStringLiteral(
        "Transcription and reels run on this computer. Only the transcript text is sent for AI notes, never your video "
        "or audio.");
};

namespace ProcessingPresenter {
struct StepTexts {
    QString active;
    QString done;
};
// The lecture's whole minutes, cut toward zero.
int minutes(double duration);
StepTexts texts(ProcessingStep step, double duration, bool basicNotesOnly);
// The four steps in order, with their states and details.
std::vector<ProgressSteps::Step> steps(const Lecture &lecture, bool basicNotesOnly);
QString title(const LectureStatus &status);
// The title, " · " and the duration.
QString subtitle(const Lecture &lecture);
// Inside the body the parameter hides the function minutes() above; that one needs its namespace
// there.
QString minutesLeft(int minutes);
// "· 42%".
QString percent(double progress);
QString failedTitle(ProcessingStep step);
QString failedNote(ProcessingStep step);
} // namespace ProcessingPresenter

// What the main window shows while a sample class is processed or failed: the
// four steps, progress or the failure with retry, and a side column.
class ProcessingView : public QWidget {
    Q_OBJECT
public:
    // The model and store are kept as references and must outlive the view. The scheduler is only
    // passed in; no member holds it.
    ProcessingView(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                   QWidget *parent = nullptr);

    ProgressSteps *stepsView() const { return steps_; }
    TextLabel *titleLabel() const { return title_; }
    TextLabel *minutesLabel() const { return minutes_; }
    TextLabel *percentLabel() const { return percent_; }
    SecondaryButton *cancelButton() const { return cancel_; }
    SecondaryButton *basicNotesButton() const { return basicNotes_; }
    PrimaryButton *retryButton() const { return retry_; }
    // Can be null, because failure_ starts as nullptr; check before use.
    Banner *failureBanner() const { return failure_; }
    QWidget *offlineBanner() const { return offline_; }
    QWidget *body() const { return body_; }
    RefreshGate *gate() const { return gate_; }
    BackButton *backButton() const { return back_; }

private:
    // Equality covers the whole lecture, so a change in a field that Lecture compares makes a new
    // state even if the screen doesn't show it. An empty lecture differs from a present one.
    struct State {
        std::optional<Lecture> lecture;
        bool basicNotesOnly = false;
        bool offline = false;
        bool operator==(const State &) const = default;
    };
    void refresh();
    void showFailure(ProcessingStep step, FailureReason reason);

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureID_;
    QWidget *body_;
    BackButton *back_;
    TextLabel *title_;
    TextLabel *subtitle_;
    QWidget *offline_;
    ProgressSteps *steps_;
    QWidget *running_;
    ThinProgressBar *bar_;
    TextLabel *minutes_;
    TextLabel *percent_;
    SecondaryButton *cancel_;
    QWidget *failed_;
    QVBoxLayout *failedColumn_;
    Banner *failure_ = nullptr;
    TextLabel *failedNote_;
    SecondaryButton *basicNotes_;
    PrimaryButton *retry_;
    QWidget *thumbnailHolder_;
    // Empty at first, and an empty optional never equals a real topic, so the first topic can't
    // pass for one already shown. The same holds for shownFailure_, which compares step and reason
    // together.
    std::optional<BoardTopic> shownTopic_;
    std::optional<std::pair<ProcessingStep, FailureReason>> shownFailure_;
    RefreshGate *gate_;
    Presented<State> presented_;
};

} // namespace qs
