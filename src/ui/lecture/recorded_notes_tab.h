#pragma once

#include "app/app_model.h"
#include "design/color_token.h"
#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/symbol.h"
#include "ui/lecture/section_editor.h"
#include "ui/views/file_dialogs.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QFrame;
class QMessageBox;
class QStackedLayout;
class QVBoxLayout;
class QScrollArea;

namespace qs {

class AppModel;
class Animator;
class LectureStore;
class NotesSectionEditor;
class NoWritingBanner;
class PDFPreview;
class PrimaryButton;
class SecondaryButton;
class SectionHeader;
class TextLabel;
class ThinProgressBar;
class IconButton;
struct PDFZoom;

struct RecordedNotesTexts {
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString downloading = QStringLiteral("Downloading the speech model");
    static inline const QString transcribing = QStringLiteral("Listening to your class");
    static inline const QString findingBoard = QStringLiteral("Finding the board moments");
    static inline const QString loadingModel =
        QStringLiteral("Preparing the speech model. The first time can take a couple of minutes.");
    static inline const QString writingNotes = QStringLiteral("Writing your notes");
    static inline const QString waitingIdle = QStringLiteral("Waiting for another class to finish");
    static inline const QString waitingRecording = QStringLiteral("Waiting until you stop recording");
    static inline const QString failedTitle = QStringLiteral("That didn't finish");
    static inline const QString tryAgain = QStringLiteral("Try again");
    static inline const QString noNotesTitle = QStringLiteral("No notes yet");
    static inline const QString transcribedMessage = QStringLiteral(
        "Quillstead picks the board pictures and writes sections from your class, on this computer.");
    static inline const QString untranscribedMessage = QStringLiteral(
        "Quillstead first writes down what was said, then makes the notes. Both happen on this computer.");
    static inline const QString makeNotes = QStringLiteral("Make notes");
    static inline const QString pdfName = QStringLiteral("notes.pdf");
    static inline const QString zoomOut = QStringLiteral("Zoom out");
    static inline const QString zoomIn = QStringLiteral("Zoom in");
    static inline const QString sections = QStringLiteral("Sections");
    static inline const QString editHint = QStringLiteral(" · click any text to edit");
    static inline const QString deleteNotes = QStringLiteral("Delete notes");
    static inline const QString regenerate = QStringLiteral("Regenerate");
    static inline const QString copyText = QStringLiteral("Copy text");
    static inline const QString exportPDF = QStringLiteral("Export PDF");
    static inline const QString confirmTitle = QStringLiteral("Make these notes again?");
    static inline const QString confirmMessage =
        QStringLiteral("Any headings and key points you edited will be replaced.");
    static inline const QString confirmAction = QStringLiteral("Make them again");
    static inline const QString basicTitle = QStringLiteral("These are basic notes");
    static inline const QString basicMessage =
        QStringLiteral("The key points are sentences picked from your class, made on this computer. AI headings and "
                       "summaries aren't available in this preview.");
    static inline const QString copied = QStringLiteral("Notes copied as text");
    static inline const QString saved = QStringLiteral("Saved ");
    static inline const QString saveFailed = QStringLiteral("The PDF couldn't be saved there.");
    static inline const QString saveTitle = QStringLiteral("Export PDF");
    static inline const QString saveAccept = QStringLiteral("Export");
};

// What the recorded notes tab shows, worked out without widgets.
namespace RecordedNotesPresenter {
enum class Mode { progress, empty, notes };
// The lecture's job when it is not a reels job: those leave the notes alone.
std::optional<TranscriptionJob> job(const JobMap &jobs, const QUuid &lecture);
Mode mode(const std::optional<TranscriptionJob> &job, int sectionCount);

struct Progress {
    QString label;
    std::optional<double> fraction; // none: the indeterminate indicator
    bool operator==(const Progress &) const = default;
};
Progress progress(const TranscriptionJob &job, const RecordingPhase &phase);

struct Empty {
    QString title;
    QString message;
    QString button;
    std::optional<Symbol> symbol;
    bool retries = false; // the failed job is removed before asking again
    bool operator==(const Empty &) const = default;
};
Empty empty(const std::optional<TranscriptionJob> &job, bool isTranscribed);

// "· 3 pages · A4", with no singular form.
QString pageCountText(int pages);
QString sectionsSubtitle(int sections);
// The notes as plain text: title, empty line, per section its heading with
// the time range, its points with bullets, an empty line.
QString copyText(const QString &title, const QList<NotesSection> &sections);
// The title with "/" and ":" as "-", then " notes.pdf".
QString proposedFileName(const QString &title);
} // namespace RecordedNotesPresenter

// Asks whether to make the notes again; answers true for "Make them again".
using RegenerateConfirmer = std::function<void(QWidget *owner, std::function<void(bool)> done)>;
RegenerateConfirmer standardRegenerateConfirmer();
// The window-modal confirmation the standard confirmer opens; "Make them
// again" is its accept button.
QMessageBox *makeRegenerateBox(QWidget *owner);

// Copies the notes PDF to target. Choosing the file itself changes nothing;
// anything else replaces the target atomically, so a failed copy keeps what
// was there. False when reading or writing failed.
bool copyNotesPDF(const QString &source, const QString &target);

// Content on a highlight-tinted, ink-bordered panel (radius 18, line 2).
class HighlightPanel : public QWidget {
    Q_OBJECT
public:
    explicit HighlightPanel(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A system symbol at the size it takes beside text of pointSize.
class SymbolIcon : public QWidget {
    Q_OBJECT
public:
    SymbolIcon(Symbol symbol, double pointSize, SymbolWeight weight, ColorToken tint = ColorToken::ink,
               QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol symbol_;
    SymbolWeight weight_;
    ColorToken tint_;
};

// A 1-point rule in the line colour, across or down.
QFrame *makeLineRule(Qt::Orientation orientation);

// The "These are basic notes" panel of the recorded notes.
QWidget *makeBasicNotesCallout();

// The small indeterminate indicator: an arc going round.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);
    ~BusyIndicator() override;
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Animator *turn_;
};

// The notes tab of a recorded class: the job's progress, an empty state that
// asks for notes, or the notes PDF beside the editable sections. Edits reach
// the store at every keystroke; the PDF is drawn again at once when the notes
// come on screen and 1 s after the last change of the title or a section.
class RecordedNotesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawDelayMs = 1000;

    // watch: plays the class from a time in seconds.
    RecordedNotesTab(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
                     std::function<void(double)> watch, QWidget *parent = nullptr);
    ~RecordedNotesTab() override;

    void setSaveFileChooser(SaveFileChooser chooser) { chooser_ = std::move(chooser); }
    void setRegenerateConfirmer(RegenerateConfirmer confirmer) { confirmer_ = std::move(confirmer); }

    RecordedNotesPresenter::Mode mode() const { return mode_; }
    // Redraws done by this tab; the preview reloads on every change.
    int revision() const { return revision_; }
    bool isRedrawPending() const { return redrawTask_ != 0; }
    RefreshGate *gate() const { return gate_; }

    // The pieces tests press.
    SecondaryButton *cancelButton() const { return cancel_; }
    PrimaryButton *emptyButton() const { return emptyButton_; }
    TextLabel *progressLabel() const { return progressLabel_; }
    TextLabel *emptyTitle() const { return emptyTitle_; }
    TextLabel *emptyMessage() const { return emptyMessage_; }
    bool showsBar() const;
    TextLabel *pageCountLabel() const { return pageCount_; }
    SectionHeader *sectionsHeader() const { return header_; }
    QWidget *basicBanner() const { return basicBanner_; }
    NoWritingBanner *noWritingBanner() const { return noWriting_; }
    PDFPreview *preview() const { return preview_; }
    std::shared_ptr<PDFZoom> zoom() const { return zoom_; }
    IconButton *zoomOutButton() const { return zoomOut_; }
    IconButton *zoomInButton() const { return zoomIn_; }
    SecondaryButton *deleteNotesButton() const { return deleteNotes_; }
    SecondaryButton *regenerateButton() const { return regenerate_; }
    SecondaryButton *copyButton() const { return copy_; }
    PrimaryButton *exportButton() const { return export_; }
    // The section cards in order.
    QList<NotesSectionEditor *> editors() const;

    void copyText();
    void exportPDF();

private:
    // What the redraw waits on: a change of either starts the wait again.
    struct PDFInput {
        QString title;
        QList<NotesSection> sections;
        bool operator==(const PDFInput &) const = default;
    };

    void refresh();
    void buildProgress();
    void buildEmpty();
    void buildNotes();
    void presentNotes(const Lecture &lecture);
    void reconcileEditors(const Lecture &lecture);
    void scheduleRedraw(const PDFInput &input);
    void cancelRedraw();
    void redraw();

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    QUuid lectureId_;
    std::function<void(double)> watch_;
    SaveFileChooser chooser_;
    RegenerateConfirmer confirmer_;
    RefreshGate *gate_;

    RecordedNotesPresenter::Mode mode_ = RecordedNotesPresenter::Mode::empty;
    int revision_ = 0;
    Scheduler::TaskId redrawTask_ = 0;
    std::optional<PDFInput> input_;
    std::shared_ptr<PDFZoom> zoom_;

    QStackedLayout *stack_;
    QWidget *progressPage_ = nullptr;
    TextLabel *progressLabel_ = nullptr;
    ThinProgressBar *bar_ = nullptr;
    BusyIndicator *busy_ = nullptr;
    SecondaryButton *cancel_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    TextLabel *emptyTitle_ = nullptr;
    TextLabel *emptyMessage_ = nullptr;
    PrimaryButton *emptyButton_ = nullptr;
    bool emptyRetries_ = false;
    QWidget *notesPage_ = nullptr;
    TextLabel *pageCount_ = nullptr;
    IconButton *zoomOut_ = nullptr;
    IconButton *zoomIn_ = nullptr;
    PDFPreview *preview_ = nullptr;
    QWidget *basicBanner_ = nullptr;
    NoWritingBanner *noWriting_ = nullptr;
    SectionHeader *header_ = nullptr;
    SecondaryButton *deleteNotes_ = nullptr;
    std::unique_ptr<KeyedColumn<NotesSectionEditor>> editors_;
    SecondaryButton *regenerate_ = nullptr;
    SecondaryButton *copy_ = nullptr;
    PrimaryButton *export_ = nullptr;
};

} // namespace qs
