#pragma once

#include "app/app_model.h"
#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qs {

class AppModel;
class LectureStore;
class Playback;
class PrimaryButton;
class Scheduler;
class ScriptToggle;
class SecondaryButton;
class TextLabel;
class ThinProgressBar;
class TranscriptionService;
class TranscriptParagraphView;

struct TranscriptPanelTexts {
    static inline const QString title = QStringLiteral("Transcript");
    static inline const QString failedTitle = QStringLiteral("That didn't finish");
    static inline const QString tryAgain = QStringLiteral("Try again");
    static inline const QString noSpeechTitle = QStringLiteral("No speech found");
    static inline const QString noSpeechText = QStringLiteral(
        "Quillstead didn't hear anyone speaking in this class. Check which microphone was chosen.");
    static inline const QString noEnglishTitle = QStringLiteral("No English yet");
    static inline const QString noEnglishText = QStringLiteral(
        "English captions are a translation, made on this computer. Word timings are approximate.");
    static inline const QString translate = QStringLiteral("Translate to English");
    static inline const QString noTranscriptTitle = QStringLiteral("No transcript yet");
    static inline const QString noTranscriptText = QStringLiteral("Made on this computer. Your audio never leaves it.");
    static inline const QString makeTranscript = QStringLiteral("Make transcript");
    static inline const QString translating = QStringLiteral("Translating your class");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString footer =
        QStringLiteral("This .srt matches the original video. An exported edit gets its own.");
    static inline const QString exportSrt = QStringLiteral("Export .srt");
    static inline const QString downloadHead = QStringLiteral(" The speech model is downloaded once (");
    static inline const QString downloadTail = QStringLiteral(").");
    static inline const QString largeModel = QStringLiteral("openai_whisper-large-v3-v20240930_626MB");
    static inline const QString smallModel = QStringLiteral("openai_whisper-small");
};

// What the transcript panel shows, worked out without widgets.
namespace TranscriptPresenter {

// The lecture's transcript or English job; other kinds are not shown here.
std::optional<TranscriptionJob> job(const JobMap &jobs, const QUuid &lecture);

struct Content {
    enum class Mode { transcript, progress, note };
    Mode mode = Mode::note;
    // progress: the label with ": N%" when the stage has a fraction
    QString label;
    std::optional<double> fraction;
    // note
    QString title;
    QString text;
    std::optional<QString> action;
    enum class Action { none, retry, translate, transcribe };
    Action does = Action::none;
    bool operator==(const Content &) const = default;
};

// transcriber: none without a speech service.
Content content(const Lecture &lecture, const std::optional<TranscriptionJob> &job, const RecordingPhase &phase,
                WhisperModel model, const TranscriptionService *transcriber);
// The label of a waiting or running transcript or English job.
QString progressLabel(const TranscriptionJob &job, const RecordingPhase &phase, std::optional<double> *fraction);
// " The speech model is downloaded once (610 MB)." or empty.
QString downloadNote(const std::optional<QString> &model, const TranscriptionService *transcriber);
QString modelName(WhisperModel model);

} // namespace TranscriptPresenter

// The transcript column of a recorded class: the title and script switch,
// then the paragraphs of the lecture's script following the shared playback
// (a click seeks there and plays) with the captions export, or the job's
// progress, or a note with the one action that fits.
class TranscriptPanel : public QWidget {
    Q_OBJECT
public:
    TranscriptPanel(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                    Playback &playback, QWidget *parent = nullptr);

    const std::optional<TranscriptPresenter::Content> &content() const { return presented_.last(); }
    const std::vector<TranscriptParagraphView *> &paragraphs() const { return paragraphs_; }
    QScrollArea *scrollArea() const { return scroll_; }
    ScriptToggle *scriptToggle() const { return toggle_; }
    SecondaryButton *exportButton() const { return export_; }
    SecondaryButton *cancelButton() const { return cancel_; }
    PrimaryButton *noteButton() const { return noteButton_; }
    TextLabel *progressLabel() const { return progressLabel_; }
    ThinProgressBar *progressBar() const { return progressBar_; }
    TextLabel *noteTitle() const { return noteTitle_; }
    TextLabel *noteText() const { return noteText_; }
    QWidget *transcriptPage() const { return transcript_; }
    QWidget *progressPage() const { return progress_; }
    QWidget *notePage() const { return note_; }

    void seek(double source);
    void exportSubtitles();
    void flush() { gate_->flush(); }

private:
    struct Shown {
        CaptionScript script;
        QList<TranscriptParagraph> paragraphs;
        bool operator==(const Shown &) const = default;
    };
    void refresh();
    void runAction();
    void follow(double time);
    QWidget *buildTranscript();
    QWidget *buildProgress();
    QWidget *buildNote();

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureID_;
    Playback &playback_;
    RefreshGate *gate_;
    Presented<TranscriptPresenter::Content> presented_;
    Presented<Shown> shown_;

    ScriptToggle *toggle_;
    QWidget *transcript_;
    QScrollArea *scroll_;
    QVBoxLayout *paragraphColumn_;
    std::vector<TranscriptParagraphView *> paragraphs_;
    SecondaryButton *export_;
    QWidget *progress_;
    TextLabel *progressLabel_;
    ThinProgressBar *progressBar_;
    SecondaryButton *cancel_;
    QWidget *note_;
    TextLabel *noteTitle_;
    TextLabel *noteText_;
    PrimaryButton *noteButton_;
};

} // namespace qs
