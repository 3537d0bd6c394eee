#pragma once

#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"
#include "ui/views/file_dialogs.h"

#include <QWidget>

#include <optional>

namespace qs {

class AppModel;
class InkSwitch;
class ItemPlayer;
class LectureStore;
class MoviePlayerView;
class Playback;
class PrimaryButton;
class Scheduler;
class SecondaryButton;
class SegmentedPills;
class TextLabel;

// What the player shows is rebuilt only when one of these changes.
struct EditKey {
    bool edited = false;
    bool cutFillers = true;
    double speed = 2;
    bool captions = true;
    double size = 1;
    CaptionScript script = CaptionScript::hinglish;
    bool transcribed = false;
    bool operator==(const EditKey &) const = default;
};
EditKey editKey(const Lecture &lecture, const AppModel &model, bool edited);

// The class screen's choice of Before or After and how much shorter the edit
// is; it outlives the pane while another tab is shown.
struct VideoPaneState {
    bool edited = false;
    double saved = 0; // seconds
};

struct VideoPaneTexts {
    static inline const QString before = QStringLiteral("Before");
    static inline const QString after = QStringLiteral("After");
    static inline const QString showInFiles = QStringLiteral("Show in Files");
    static inline const QString exportVideo = QStringLiteral("Export video");
    static inline const QString cutFillers = QStringLiteral("Cut fillers and long pauses");
    static inline const QString burnIn = QStringLiteral("Burn in captions");
    static inline const QString speed = QStringLiteral("Silent writing speed");
    static inline const QString keptSilences = QStringLiteral("Silences while you draw are kept. The original is too.");
    static inline const QString penSaved =
        QStringLiteral("Pen and pointer movements were saved, so the edit zooms in where you write.");
    static inline const QString penMissing =
        QStringLiteral("Pen movements weren't saved, so the edit can't zoom in. Check that Input Monitoring is "
                       "allowed before your next class.");
};

// The texts and flags of the pane for one lecture.
struct VideoPanePresentation {
    bool showInFiles = false;
    bool exportEnabled = true;
    QString cutDetail;
    QString captionsDetail;
    bool penSaved = false;
    QString penText;
    bool operator==(const VideoPanePresentation &) const = default;
};
VideoPanePresentation presentVideoPane(const Lecture &lecture, const AppModel &model, double saved);

// The left side of a recorded class's full-video tab: Before or After, the
// player, the three edit settings, the pen note, "Show in Files" and
// "Export video". It rebuilds what the player shows once when made and again
// whenever the EditKey changes.
class VideoPane : public QWidget {
    Q_OBJECT
public:
    struct Shared {
        Playback &playback;
        ItemPlayer *picture; // none: the player shows no picture
        VideoPaneState &state;
        SaveFileChooser chooseFile; // none: the standard dialog
    };

    VideoPane(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID, Shared shared,
              QWidget *parent = nullptr);

    SegmentedPills *beforeAfter() const { return beforeAfter_; }
    SecondaryButton *showInFilesButton() const { return showInFiles_; }
    PrimaryButton *exportButton() const { return export_; }
    MoviePlayerView *player() const { return player_; }
    InkSwitch *cutSwitch() const { return cutSwitch_; }
    InkSwitch *captionsSwitch() const { return captionsSwitch_; }
    SegmentedPills *speedPills() const { return speed_; }
    TextLabel *cutDetail() const { return cutDetail_; }
    TextLabel *captionsDetail() const { return captionsDetail_; }
    TextLabel *penNote() const { return penText_; }
    // The key last applied; none before the first rebuild.
    const std::optional<EditKey> &appliedKey() const { return applied_; }

    void setEdited(bool edited);
    void exportVideo();
    // Runs a pending refresh now.
    void flush() { gate_->flush(); }

private:
    void refresh();
    void apply(const Lecture &lecture);

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureID_;
    Shared shared_;
    RefreshGate *gate_;
    std::optional<EditKey> applied_;

    SegmentedPills *beforeAfter_;
    SecondaryButton *showInFiles_;
    PrimaryButton *export_;
    MoviePlayerView *player_;
    InkSwitch *cutSwitch_;
    TextLabel *cutDetail_;
    InkSwitch *captionsSwitch_;
    TextLabel *captionsDetail_;
    SegmentedPills *speed_;
    QWidget *penIcon_;
    TextLabel *penText_;
};

} // namespace qs
