#pragma once

#include "app/app_types.h"
#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"
#include "ui/lecture/playback.h"
#include "ui/lecture/video_pane.h"
#include "ui/views/file_dialogs.h"
#include "ui/views/folder_picker.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace qs {

class AppModel;
class BackButton;
class ItemPlayer;
class LectureStore;
class LinkButton;
class PrimaryButton;
class Scheduler;
class SecondaryButton;
class TextLabel;
class ThinProgressBar;
class UnderlineTabs;

struct RecordedLectureTexts {
    static inline const QString titlePlaceholder = QStringLiteral("Class title");
    static inline const QString deleteClass = QStringLiteral("Delete class");
    static inline const QString exportAll = QStringLiteral("Export all");
    static inline const QString addMyName = QStringLiteral("Add my name");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString notes = QStringLiteral("Notes");
    static inline const QString reels = QStringLiteral("Reels");
    static inline const QString fullVideo = QStringLiteral("Full video");
    static inline const QString basic = QStringLiteral("Basic");
    static inline const QString exportHere = QStringLiteral("Export here");
    static inline const QString exportMessage =
        QStringLiteral("Quillstead saves the notes, reels and edited video in a new folder here.");
};

// What the header and the tabs of a recorded class show.
struct RecordedLectureHeader {
    QString backTitle;
    QString facts;
    bool addMyName = false;
    bool exportAllEnabled = true;
    std::optional<QString> exportText; // the export row, only for this class's export
    double exportProgress = 0;
    std::optional<QString> notesBadge;
    std::optional<QString> reelsBadge;
    bool operator==(const RecordedLectureHeader &) const = default;
};
RecordedLectureHeader presentRecordedLecture(const Lecture &lecture, const AppModel &model, const LectureStore &store,
                                             const QDateTime &now);
// The recording date, the length, the source and "by " the creator, those
// that exist, joined by " · ".
QString recordedLectureFacts(const Lecture &lecture, const QDateTime &now);
// "Saving the class video: 42%": the progress truncated to a whole percent.
QString exportProgressText(const ExportJob &job);
// The title to store for the field's text; none when nothing is to be written.
std::optional<QString> renamedTitle(const QString &typed, const QString &stored);
// Whether a class opened on the notes tab moves to the full video: no
// sections and no notes job of the class in any state.
bool opensOnFullVideo(const Lecture &lecture, const AppModel &model);

// The screen of one recorded class: the back link, the title renamed in
// place, delete and export, the facts line, the running export of this class,
// and the notes, reels and full-video tabs. It owns the Playback of its video
// tab; a tab's content lives while the tab is shown, and leaving the screen
// stops the player.
class RecordedLectureView : public QWidget {
    Q_OBJECT
public:
    // What tests replace: the player, the item builder and the two dialogs.
    struct Seams {
        std::function<std::unique_ptr<PlaybackPlayer>()> makePlayer;     // none: an ItemPlayer
        std::function<std::unique_ptr<PlaybackItemBuilder>()> makeBuilder; // none: the renderer's
        FolderChooser chooseFolder;                                       // none: the standard dialog
        SaveFileChooser chooseFile;                                       // none: the standard dialog
    };

    RecordedLectureView(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                        QWidget *parent = nullptr);
    RecordedLectureView(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID, Seams seams,
                        QWidget *parent = nullptr);
    ~RecordedLectureView() override;

    const QString &lectureID() const { return lectureIDText_; }
    Playback &playback() { return *playback_; }
    const VideoPaneState &videoState() const { return videoState_; }
    BackButton *backButton() const { return back_; }
    QLineEdit *titleField() const { return title_; }
    SecondaryButton *deleteButton() const { return delete_; }
    PrimaryButton *exportAllButton() const { return exportAll_; }
    TextLabel *factsText() const { return facts_; }
    LinkButton *addMyNameButton() const { return addMyName_; }
    QWidget *exportRow() const { return exportRow_; }
    TextLabel *exportText() const { return exportText_; }
    UnderlineTabs *tabs() const { return tabs_; }
    // The content of the selected tab; none while the screen is hidden.
    QWidget *content() const { return content_; }
    VideoPane *videoPane() const;

    void rename();
    void exportAll();
    // The notes tab's jump to a moment of the class, in source seconds.
    void watch(double source);
    // Runs a pending refresh now.
    void flush() { gate_->flush(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void appear();
    void disappear();
    void tabChanged();
    void showTab(std::optional<DetailTab> tab);
    void rebuildBack(const QString &title);
    void rebuildTabs(const RecordedLectureHeader &header);

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    QString lectureIDText_;
    QUuid lectureID_;
    Seams seams_;
    ItemPlayer *picture_ = nullptr;
    std::unique_ptr<Playback> playback_;
    VideoPaneState videoState_;
    RefreshGate *gate_;
    Presented<RecordedLectureHeader> presented_;
    bool shown_ = false;
    std::optional<DetailTab> contentTab_;

    QVBoxLayout *header_;
    QWidget *headerBox_;
    QWidget *body_;
    QHBoxLayout *backRow_;
    BackButton *back_ = nullptr;
    QLineEdit *title_;
    SecondaryButton *delete_;
    PrimaryButton *exportAll_;
    TextLabel *facts_;
    LinkButton *addMyName_;
    QWidget *exportRow_;
    TextLabel *exportText_;
    ThinProgressBar *exportBar_;
    LinkButton *cancelExport_;
    QHBoxLayout *tabsRow_;
    UnderlineTabs *tabs_ = nullptr;
    QVBoxLayout *contentBox_;
    QWidget *content_ = nullptr;
};

} // namespace qs
