#pragma once

#include "accounts/account_client.h"
#include "app/app_types.h"
#include "app/capture_environment.h"
#include "app/delete_prompt.h"
#include "app/level_meter.h"
#include "app/task_handle.h"
#include "capture/record_shortcut.h"
#include "capture/recording_engine.h"
#include "library/lecture.h"
#include "library/lecture_meta.h"
#include "library/lecture_store.h"
#include "library/processing_services.h"
#include "reels/class_material.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QTimer;

class QThreadPool;

namespace qs {

using JobMap = std::map<QUuid, TranscriptionJob>;
using SimulatedSet = std::set<SimulatedState>;
using SourceList = QList<CaptureSourceInfo>;
using MicrophoneList = QList<MicrophoneInfo>;

// The one shared state holder of the application. Lives on the GUI thread;
// every property is read and written there. Each published property has a
// change signal emitted on every assignment; the operations assign only when
// their rules say so. With a recording engine the model is live: it reads and
// writes the settings and scans the library folder. Without one it shows the
// sample library, sources, microphones and permissions and stores nothing but
// "onboardingComplete".
class AppModel : public QObject {
    Q_OBJECT

    // Navigation and messages.
    Q_PROPERTY(qs::SidebarItem sidebar READ sidebar WRITE setSidebar NOTIFY sidebarChanged)
    Q_PROPERTY(std::optional<QUuid> openLectureID READ openLectureID WRITE setOpenLectureID NOTIFY openLectureIDChanged)
    Q_PROPERTY(qs::DetailTab detailTab READ detailTab WRITE setDetailTab NOTIFY detailTabChanged)
    Q_PROPERTY(qs::SettingsTab settingsTab READ settingsTab WRITE setSettingsTab NOTIFY settingsTabChanged)
    Q_PROPERTY(std::optional<qs::ToastMessage> toast READ toast WRITE setToast NOTIFY toastChanged)
    Q_PROPERTY(std::optional<qs::DeleteRequest> pendingDelete READ pendingDelete WRITE setPendingDelete NOTIFY pendingDeleteChanged)
    Q_PROPERTY(bool showsEmptyLibrary READ showsEmptyLibrary WRITE setShowsEmptyLibrary NOTIFY showsEmptyLibraryChanged)
    Q_PROPERTY(int attention READ attention WRITE setAttention NOTIFY attentionChanged)
    // Onboarding and sign-in.
    Q_PROPERTY(qs::SignInState signIn READ signIn WRITE setSignIn NOTIFY signInChanged)
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete WRITE setOnboardingComplete NOTIFY onboardingCompleteChanged)
    Q_PROPERTY(int onboardingStep READ onboardingStep WRITE setOnboardingStep NOTIFY onboardingStepChanged)
    Q_PROPERTY(bool introShown READ introShown WRITE setIntroShown NOTIFY introShownChanged)
    // Recording.
    Q_PROPERTY(qs::RecordingPhase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double elapsed READ elapsed WRITE setElapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString lectureTitle READ lectureTitle WRITE setLectureTitle NOTIFY lectureTitleChanged)
    Q_PROPERTY(double micLevel READ micLevel WRITE setMicLevel NOTIFY micLevelChanged)
    Q_PROPERTY(bool penActive READ penActive WRITE setPenActive NOTIFY penActiveChanged)
    Q_PROPERTY(bool lastRecordingFailed READ lastRecordingFailed WRITE setLastRecordingFailed NOTIFY lastRecordingFailedChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle WRITE setFailureTitle NOTIFY failureTitleChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage WRITE setFailureMessage NOTIFY failureMessageChanged)
    // Capture sources, microphones and permissions.
    Q_PROPERTY(qs::SourceList sources READ sources WRITE setSources NOTIFY sourcesChanged)
    Q_PROPERTY(qs::MicrophoneList microphones READ microphones WRITE setMicrophones NOTIFY microphonesChanged)
    Q_PROPERTY(std::optional<QString> selectedSourceID READ selectedSourceID WRITE setSelectedSourceID NOTIFY selectedSourceIDChanged)
    Q_PROPERTY(std::optional<QString> selectedMicID READ selectedMicID WRITE setSelectedMicID NOTIFY selectedMicIDChanged)
    Q_PROPERTY(qs::PermissionMap permissions READ permissions WRITE setPermissions NOTIFY permissionsChanged)
    Q_PROPERTY(qint64 freeDiskBytes READ freeDiskBytes WRITE setFreeDiskBytes NOTIFY freeDiskBytesChanged)
    // Settings.
    Q_PROPERTY(qs::CaptionScript defaultScript READ defaultScript WRITE setDefaultScript NOTIFY defaultScriptChanged)
    Q_PROPERTY(QString outputFolder READ outputFolder WRITE setOutputFolder NOTIFY outputFolderChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(double typeScale READ typeScale WRITE setTypeScale NOTIFY typeScaleChanged)
    Q_PROPERTY(bool countdownEnabled READ countdownEnabled WRITE setCountdownEnabled NOTIFY countdownEnabledChanged)
    Q_PROPERTY(bool webcamEnabled READ webcamEnabled WRITE setWebcamEnabled NOTIFY webcamEnabledChanged)
    Q_PROPERTY(qs::RecordShortcut recordShortcut READ recordShortcut WRITE setRecordShortcut NOTIFY recordShortcutChanged)
    Q_PROPERTY(bool isEditingShortcut READ isEditingShortcut WRITE setIsEditingShortcut NOTIFY isEditingShortcutChanged)
    Q_PROPERTY(double speedUpFactor READ speedUpFactor WRITE setSpeedUpFactor NOTIFY speedUpFactorChanged)
    Q_PROPERTY(double captionSize READ captionSize WRITE setCaptionSize NOTIFY captionSizeChanged)
    Q_PROPERTY(bool basicNotesOnly READ basicNotesOnly WRITE setBasicNotesOnly NOTIFY basicNotesOnlyChanged)
    Q_PROPERTY(qs::WhisperModel whisperModel READ whisperModel WRITE setWhisperModel NOTIFY whisperModelChanged)
    Q_PROPERTY(bool burnInCaptions READ burnInCaptions WRITE setBurnInCaptions NOTIFY burnInCaptionsChanged)
    Q_PROPERTY(bool cutFillers READ cutFillers WRITE setCutFillers NOTIFY cutFillersChanged)
    // Sample mode.
    Q_PROPERTY(qs::SimulatedSet simulated READ simulated WRITE setSimulated NOTIFY simulatedChanged)
    Q_PROPERTY(bool showsSampleData READ showsSampleData WRITE setShowsSampleData NOTIFY showsSampleDataChanged)
    // Processing jobs and export.
    Q_PROPERTY(qs::JobMap jobs READ jobs WRITE setJobs NOTIFY jobsChanged)
    Q_PROPERTY(std::optional<qs::ExportJob> exportJob READ exportJob WRITE setExportJob NOTIFY exportJobChanged)

public:
    // The settings keys.
    struct Keys {
        static inline const QString captionScript = QStringLiteral("captionScript");
        static inline const QString outputFolder = QStringLiteral("outputFolder");
        static inline const QString countdown = QStringLiteral("countdown");
        static inline const QString webcam = QStringLiteral("webcam");
        static inline const QString recordShortcut = QStringLiteral("recordShortcut");
        static inline const QString sourceID = QStringLiteral("sourceID");
        static inline const QString microphoneID = QStringLiteral("microphoneID");
        static inline const QString whisperModel = QStringLiteral("whisperModel");
        static inline const QString speedUpFactor = QStringLiteral("speedUpFactor");
        static inline const QString captionSize = QStringLiteral("captionSize");
        static inline const QString basicNotesOnly = QStringLiteral("basicNotesOnly");
        static inline const QString burnInCaptions = QStringLiteral("burnInCaptions");
        static inline const QString cutFillers = QStringLiteral("cutFillers");
        static inline const QString onboardingComplete = QStringLiteral("onboardingComplete");
    };

    static constexpr qint64 initialFreeBytes = 3'200'000'000;
    static constexpr qint64 almostFullBytes = 5'000'000'000;
    static constexpr double initialMicLevel = 0.55;
    static constexpr std::chrono::milliseconds panelInterval{100};
    static inline const QString cameraRefusedText =
        QStringLiteral("Turn on Camera for Quillstead in Settings to use the webcam.");

    // What the model is built with. The application passes no store and no
    // onboarding value, the live engine, services, account client and capture
    // environment, and the standard settings.
    struct Collaborators {
        std::shared_ptr<LectureStore> store;
        std::optional<bool> onboardingComplete;
        std::shared_ptr<RecordingEngine> engine;
        std::shared_ptr<TranscriptionService> transcriber;
        std::shared_ptr<NotesService> notes;
        std::shared_ptr<ReelService> reels;
        std::optional<AccountClient> accounts;
        CaptureEnvironment environment;
        std::shared_ptr<QSettings> defaults; // none: the standard settings
    };

    // Time as the model sees it: the wall clock, a monotonic clock in seconds
    // and a sleep that resumes on the GUI thread.
    struct Clock {
        std::function<QDateTime()> now = &QDateTime::currentDateTime;
        std::function<double()> monotonic = &steadySeconds;
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep = &sleepFor;

        static double steadySeconds();
        static QCoro::Task<void> sleepFor(std::chrono::milliseconds duration);
    };

    // The platform around the model that tests replace.
    struct Seams {
        Clock clock;
        // Opens the permission's page of the desktop's settings; false when the
        // desktop has none.
        std::function<bool(CapturePermission)> openSettings = &openPermissionSettings;
        std::function<std::optional<qint64>(const QString &path)> freeBytes = &LiveRecordingEngine::freeBytes;
        std::function<double()> random; // uniform in [0, 1); none: the system generator
        std::shared_ptr<LevelMeter> levelMonitor; // none: the sound server's meter
        std::function<void(const QString &path)> moveToTrash; // none: the desktop's Trash
        std::function<void(const QStringList &paths)> revealFiles; // none: the file manager
    };

    // The standard settings: INI, organisation and application "Quillstead".
    static std::shared_ptr<QSettings> standardSettings();
    static bool openPermissionSettings(CapturePermission permission);
    // Moves to the Trash; throws FileError with the file system's text.
    static void trashItem(const QString &path);
    // Selects the files in the file manager, else opens their folder.
    static void revealInFileManager(const QStringList &paths);

    explicit AppModel(Collaborators collaborators, QObject *parent = nullptr);
    AppModel(Collaborators collaborators, Seams seams, QObject *parent = nullptr);
    ~AppModel() override;

    // Collaborators.
    LectureStore *store() const { return store_.get(); }
    RecordingEngine *engine() const { return engine_.get(); }
    const CaptureEnvironment &environment() const { return environment_; }
    QSettings &defaults() const { return *defaults_; }
    const std::optional<AccountClient> &accounts() const { return accounts_; }
    TranscriptionService *transcriber() const { return transcriber_.get(); }
    NotesService *notesService() const { return notesService_.get(); }
    ReelService *reelService() const { return reelService_.get(); }
    LevelMeter &levelMonitor() const { return *levelMonitor_; }
    const Clock &clock() const { return seams_.clock; }

    // Hooks installed by others; each is optional.
    using ShowWebcam = std::function<QCoro::Task<std::optional<quint32>>()>;
    ShowWebcam showWebcam; // opens the webcam bubble and answers its window number
    std::function<void(const QString &title)> transcriptReady;
    std::function<void(const QString &title)> notesReady;
    std::function<void(const QString &title)> reelsReady;
    std::function<void(const QString &path)> moveToTrash;     // throws QsError
    std::function<void(const QStringList &paths)> revealFiles;

    // Derived state.
    bool isLive() const { return engine_ != nullptr; }
    QString outputURL() const; // the library folder, "~" expanded
    QList<Lecture> visibleLectures() const;

    // Library and navigation.
    void reloadLibrary();
    void show(const QString &text, ToastKind kind);
    void open(const Lecture &lecture, DetailTab tab);

    // Capture sources, microphones and permissions.
    void refreshPermissions();
    void updateFreeSpace();
    std::shared_ptr<TaskHandle> askForCamera(); // none when nothing is asked
    PermissionState permission(CapturePermission permission) const;
    std::shared_ptr<TaskHandle> allow(CapturePermission permission); // none when settings were opened
    QCoro::Task<void> refreshSources();
    void panelDidOpen();
    void panelDidClose();
    void chooseMicrophone(const QString &id);
    std::optional<CaptureSourceInfo> currentSource() const;
    std::optional<MicrophoneInfo> currentMicrophone() const;
    bool isDiskAlmostFull() const;
    bool needsScreenPermission() const;
    QTimer *panelTimer() const { return panelTimer_; }
    // The task the last panelDidOpen() started to refresh the lists.
    std::shared_ptr<TaskHandle> panelRefreshTask() const { return panelRefresh_; }

    // Recording failures.
    void recordingStoppedByItself(const QString &message);
    void fail(const QString &title, const QString &message);
    void refuseForScreenPermission();
    bool isRecordingActive() const;
    void stopRecording();

    // Recording control.
    void toggleRecording();  // debounced: start, stop or cancel the countdown
    void startRecording();   // only when idle
    void cancelCountdown();
    void togglePause();
    std::shared_ptr<TaskHandle> startTask() const { return startTask_; }
    std::shared_ptr<TaskHandle> saveTask() const { return saveTask_; }
    const std::optional<QString> &recordingFolder() const { return recordingFolder_; }
    QTimer *ticker() const { return ticker_; }
    static constexpr double toggleDebounce = 0.4; // seconds
    static constexpr std::chrono::milliseconds countdownStep{850};
    static constexpr std::chrono::milliseconds liveTickInterval{100};
    static constexpr std::chrono::milliseconds simulatedTickInterval{250};
    static inline const QString untitledClass = QStringLiteral("Untitled class");

    // Sign-in and account state.
    bool usesRealAccount() const; // live and not showing the sample library
    bool hasServer() const;
    bool hasSession() const;
    bool requiresSignIn() const;
    QCoro::Task<void> refreshAccount();
    QCoro::Task<void> sendSignInLink(const QString &email, const QString &name);
    // A "quillstead://signin?token=…" link as it was handed over. Taken only
    // while this device has an open link request and no session, one at a time.
    QCoro::Task<void> open(const QString &link);
    void showAccount();
    QCoro::Task<void> finishSignIn(const QString &token);
    QCoro::Task<void> signOut();
    QCoro::Task<bool> setName(const QString &name);
    void claim(const QUuid &lecture);
    // Without a keyring the device identifier is new at every launch, and a
    // session lasts only while the app runs: the account settings say so with
    // this text. Known once an account request of this run has used the
    // identifier (each ends with a change of signIn).
    bool deviceIDChangesEachLaunch() const;
    std::optional<QString> keyringNotice() const;
    static inline const QString noKeyringNotice = QStringLiteral(
        "This computer has no keyring, so Quillstead gets a new device ID at every launch and your sign-in lasts "
        "only while it runs.");
    // When the last link request was sent (ISO date); cleared by a sign-in, a
    // failed exchange and a sign-out.
    static inline const QString signInRequestKey = QStringLiteral("signInRequestedAt");
    static constexpr qint64 signInRequestSeconds = 60 * 60;
    bool hasOpenLinkRequest() const;
    // The keyring read, begun with the model, that finds whether a session is
    // stored; none without an account client.
    std::shared_ptr<TaskHandle> sessionReadTask() const { return sessionRead_; }

    // Sample mode.
    // The account refresh the last switch to the real library started.
    std::shared_ptr<TaskHandle> accountRefreshTask() const { return accountRefresh_; }

    // Quitting with unfinished work.
    bool hasUnsavedRecording() const;
    bool hasUnfinishedWork() const;
    QCoro::Task<void> saveBeforeQuitting();
    QCoro::Task<void> finishBeforeQuitting();
    // How long a quit waits for a recording to be saved; the scan repairs the rest.
    static constexpr std::chrono::seconds quitSaveLimit{60};
    void setQuitSaveLimit(std::chrono::milliseconds limit) { quitLimit_ = limit; }
    // Tests stand a running export in without rendering one.
    void setExportTaskForTesting(std::shared_ptr<TaskHandle> task) { exportTask_ = std::move(task); }

    // Processing jobs.
    // The requests take the lecture's identifier; the store is asked when the job starts and ends.
    void requestTranscript(const QUuid &lecture);
    void requestEnglish(const QUuid &lecture);
    // Notes, or a transcript first when there is none; basicOnly keeps them on this computer.
    void requestNotes(const QUuid &lecture, bool basicOnly);
    void askForNotes(const QUuid &lecture) { requestNotes(lecture, false); }
    // Reels, or a transcript first when there is none.
    void requestReels(const QUuid &lecture);
    // Starts the first queued job when the queue may run.
    void startNextJob();
    // Removes the lecture's job, waiting, running or failed; a running one is cancelled.
    void cancelTranscription(const QUuid &lecture);
    // Draws "notes.pdf" again from the edited "notes.json"; true when it was drawn.
    bool redrawNotesPDF(const QUuid &lecture);
    // Writes "captions.srt" into the lecture folder; its path, or none.
    std::optional<QString> exportSubtitles(const Lecture &lecture);
    const QList<QUuid> &jobQueue() const { return jobQueue_; }
    std::optional<QUuid> runningJobLecture() const;
    std::shared_ptr<TaskHandle> runningJobTask() const;
    const std::set<QUuid> &basicOnlyJobs() const { return basicOnlyJobs_; }

    // Export.
    // One file of an export. run writes the file at the path it is given,
    // blocking, off the GUI thread; progress takes fractions from 0 to 1.
    struct ExportStep {
        QString label;
        QString url; // absolute path of the file written
        std::function<void(const QString &target, const FractionProgress &progress, const CancelToken &cancel)> run;
    };
    static inline const QString exportRunningText = QStringLiteral("Wait for the current export to finish.");
    static inline const QString nothingToExportText = QStringLiteral("There's nothing to export from this class yet.");
    // The three exports return at once; the export task writes the files.
    void exportAll(const Lecture &lecture, const QString &folder);
    void exportVideo(const Lecture &lecture, const QString &file);
    void exportKeptReels(const Lecture &lecture);
    void cancelExport();
    std::shared_ptr<TaskHandle> exportTask() const { return exportTask_; }
    std::optional<ClassMaterial> material(const Lecture &lecture) const;
    ClassMaterial::FullOptions fullOptions(const Lecture &lecture) const;
    std::optional<RenderPlan> reelPlan(const Reel &reel, const Lecture &lecture, const ClassMaterial &material) const;
    // A file-name-safe form of a title: at most 80 characters and 200 UTF-8 bytes.
    static QString fileName(const QString &title);

    // Deletion.
    // The confirmation's texts; reads the store, changes nothing.
    DeletePrompt prompt(const DeleteRequest &request) const;
    // Performs a confirmed request; shows nothing of its own.
    QCoro::Task<void> performDelete(DeleteRequest request);
    QCoro::Task<void> deleteLecture(QUuid lecture);
    QCoro::Task<void> deleteNotes(QUuid lecture);
    QCoro::Task<void> deleteSection(QUuid section, QUuid lecture);
    void deleteReel(const QUuid &reel, const QUuid &lecture);
    void deleteKeyPoint(int position, const QUuid &section, const QUuid &lecture);

    // Published properties.
    SidebarItem sidebar() const { return sidebar_; }
    void setSidebar(SidebarItem value);
    const std::optional<QUuid> &openLectureID() const { return openLectureID_; }
    void setOpenLectureID(const std::optional<QUuid> &value);
    DetailTab detailTab() const { return detailTab_; }
    void setDetailTab(DetailTab value);
    SettingsTab settingsTab() const { return settingsTab_; }
    void setSettingsTab(SettingsTab value);
    const std::optional<ToastMessage> &toast() const { return toast_; }
    void setToast(const std::optional<ToastMessage> &value);
    const std::optional<DeleteRequest> &pendingDelete() const { return pendingDelete_; }
    void setPendingDelete(const std::optional<DeleteRequest> &value);
    bool showsEmptyLibrary() const { return showsEmptyLibrary_; }
    void setShowsEmptyLibrary(bool value);
    int attention() const { return attention_; }
    void setAttention(int value);

    const SignInState &signIn() const { return signIn_; }
    void setSignIn(const SignInState &value);
    bool onboardingComplete() const { return onboardingComplete_; }
    void setOnboardingComplete(bool value);
    int onboardingStep() const { return onboardingStep_; }
    void setOnboardingStep(int value);
    bool introShown() const { return introShown_; }
    void setIntroShown(bool value);

    const RecordingPhase &phase() const { return phase_; }
    void setPhase(const RecordingPhase &value);
    double elapsed() const { return elapsed_; }
    void setElapsed(double value);
    const QString &lectureTitle() const { return lectureTitle_; }
    void setLectureTitle(const QString &value);
    double micLevel() const { return micLevel_; }
    void setMicLevel(double value);
    bool penActive() const { return penActive_; }
    void setPenActive(bool value);
    bool lastRecordingFailed() const { return lastRecordingFailed_; }
    void setLastRecordingFailed(bool value);
    const QString &failureTitle() const { return failureTitle_; }
    void setFailureTitle(const QString &value);
    const QString &failureMessage() const { return failureMessage_; }
    void setFailureMessage(const QString &value);

    const SourceList &sources() const { return sources_; }
    void setSources(const SourceList &value);
    const MicrophoneList &microphones() const { return microphones_; }
    void setMicrophones(const MicrophoneList &value);
    const std::optional<QString> &selectedSourceID() const { return selectedSourceID_; }
    void setSelectedSourceID(const std::optional<QString> &value);
    const std::optional<QString> &selectedMicID() const { return selectedMicID_; }
    void setSelectedMicID(const std::optional<QString> &value);
    const PermissionMap &permissions() const { return permissions_; }
    void setPermissions(const PermissionMap &value);
    qint64 freeDiskBytes() const { return freeDiskBytes_; }
    void setFreeDiskBytes(qint64 value);

    CaptionScript defaultScript() const { return defaultScript_; }
    void setDefaultScript(CaptionScript value);
    const QString &outputFolder() const { return outputFolder_; }
    void setOutputFolder(const QString &value);
    bool launchAtLogin() const { return launchAtLogin_; }
    void setLaunchAtLogin(bool value);
    double typeScale() const { return typeScale_; }
    void setTypeScale(double value);
    bool countdownEnabled() const { return countdownEnabled_; }
    void setCountdownEnabled(bool value);
    bool webcamEnabled() const { return webcamEnabled_; }
    void setWebcamEnabled(bool value);
    const RecordShortcut &recordShortcut() const { return recordShortcut_; }
    void setRecordShortcut(const RecordShortcut &value);
    bool isEditingShortcut() const { return isEditingShortcut_; }
    void setIsEditingShortcut(bool value);
    double speedUpFactor() const { return speedUpFactor_; }
    void setSpeedUpFactor(double value);
    double captionSize() const { return captionSize_; }
    void setCaptionSize(double value);
    bool basicNotesOnly() const { return basicNotesOnly_; }
    void setBasicNotesOnly(bool value);
    WhisperModel whisperModel() const { return whisperModel_; }
    void setWhisperModel(WhisperModel value);
    bool burnInCaptions() const { return burnInCaptions_; }
    void setBurnInCaptions(bool value);
    bool cutFillers() const { return cutFillers_; }
    void setCutFillers(bool value);

    const SimulatedSet &simulated() const { return simulated_; }
    void setSimulated(const SimulatedSet &value);
    bool showsSampleData() const { return showsSampleData_; }
    void setShowsSampleData(bool value);

    const JobMap &jobs() const { return jobs_; }
    void setJobs(const JobMap &value);
    const std::optional<ExportJob> &exportJob() const { return exportJob_; }
    void setExportJob(const std::optional<ExportJob> &value);

    // The ranges a value must fall in to be taken, stored or assigned.
    static bool isStorableSpeedUp(double factor);   // finite, above 1, at most 4
    static bool isStorableCaptionSize(double size); // finite, 0.5 to 2

signals:
    void sidebarChanged();
    void openLectureIDChanged();
    void detailTabChanged();
    void settingsTabChanged();
    void toastChanged();
    void pendingDeleteChanged();
    void showsEmptyLibraryChanged();
    void attentionChanged();
    void signInChanged();
    void onboardingCompleteChanged();
    void onboardingStepChanged();
    void introShownChanged();
    void phaseChanged();
    void elapsedChanged();
    void lectureTitleChanged();
    void micLevelChanged();
    void penActiveChanged();
    void lastRecordingFailedChanged();
    void failureTitleChanged();
    void failureMessageChanged();
    void sourcesChanged();
    void microphonesChanged();
    void selectedSourceIDChanged();
    void selectedMicIDChanged();
    void permissionsChanged();
    void freeDiskBytesChanged();
    void defaultScriptChanged();
    void outputFolderChanged();
    void launchAtLoginChanged();
    void typeScaleChanged();
    void countdownEnabledChanged();
    void webcamEnabledChanged();
    void recordShortcutChanged();
    void isEditingShortcutChanged();
    void speedUpFactorChanged();
    void captionSizeChanged();
    void basicNotesOnlyChanged();
    void whisperModelChanged();
    void burnInCaptionsChanged();
    void cutFillersChanged();
    void simulatedChanged();
    void showsSampleDataChanged();
    void jobsChanged();
    void exportJobChanged();

private:
    // The common queueing rule of the job requests.
    void enqueue(TranscriptionJob::Kind kind, const QUuid &lecture);

    void connectRecorder();
    void applyStoredSettings();
    // Writes only when live; "onboardingComplete" goes through writeAlways.
    void writeSetting(const QString &key, const QVariant &value);
    void removeSetting(const QString &key);
    void writeAlways(const QString &key, const QVariant &value);
    void panelTick();

    // Collaborators.
    std::shared_ptr<LectureStore> store_;
    std::shared_ptr<RecordingEngine> engine_;
    std::shared_ptr<TranscriptionService> transcriber_;
    std::shared_ptr<NotesService> notesService_;
    std::shared_ptr<ReelService> reelService_;
    std::optional<AccountClient> accounts_;
    CaptureEnvironment environment_;
    std::shared_ptr<QSettings> defaults_;
    Seams seams_;
    std::shared_ptr<LevelMeter> levelMonitor_;

    // Navigation and messages.
    SidebarItem sidebar_ = SidebarItem::library;
    std::optional<QUuid> openLectureID_;
    DetailTab detailTab_ = DetailTab::notes;
    SettingsTab settingsTab_ = SettingsTab::general;
    std::optional<ToastMessage> toast_;
    std::optional<DeleteRequest> pendingDelete_;
    bool showsEmptyLibrary_ = false;
    int attention_ = 0;

    // Onboarding and sign-in.
    SignInState signIn_;
    bool onboardingComplete_ = false;
    int onboardingStep_ = 0;
    bool introShown_ = false;

    // Recording.
    RecordingPhase phase_;
    double elapsed_ = 0;
    QString lectureTitle_;
    double micLevel_ = initialMicLevel;
    bool penActive_ = false;
    bool lastRecordingFailed_ = false;
    QString failureTitle_ = QStringLiteral("Recording stopped unexpectedly");
    QString failureMessage_ = QStringLiteral(
        "The screen you were recording was disconnected. We saved everything up to that moment.");
    QPointer<QTimer> ticker_;               // the recording ticker
    std::shared_ptr<TaskHandle> startTask_; // prepares, counts down and begins a recording
    std::shared_ptr<TaskHandle> saveTask_;  // finishes and saves a recording
    std::optional<QString> recordingFolder_; // left out of library scans
    double lastToggle_ = -std::numeric_limits<double>::infinity(); // monotonic seconds

    // Recording control state.
    std::optional<LectureMeta> recordingMeta_; // what the first writes put in "meta.json"
    QCoro::Task<bool> prepareToRecord();
    QCoro::Task<bool> countDown(TaskHandle &task);
    QCoro::Task<void> beginLiveRecording();
    QCoro::Task<void> finishLiveRecording();
    void startTicker(std::chrono::milliseconds interval, std::function<void(AppModel &)> action);
    void liveTick();
    void beginSimulatedRecording();
    void simulatedTick();
    void finishSimulatedRecording();

    // Sign-in state.
    // False, after an error toast, when a class could not take the name.
    bool carryName();
    bool exchanging_ = false; // a link's token is being exchanged
    std::shared_ptr<TaskHandle> accountRefresh_;
    // Whether the keyring holds a session, as the read at start and the account
    // operations last found it: the keyring is never read on the GUI thread.
    void readStoredSession();
    void setSessionStored(bool stored);
    QCoro::Task<void> waitForSessionRead();
    bool sessionStored_ = false;
    int sessionChanges_ = 0; // times an account operation set sessionStored_
    std::shared_ptr<TaskHandle> sessionRead_;
    // The account client's calls run here; cancelling ends their keyring waits
    // and requests when the model goes.
    CancelSource accountWork_;
    std::unique_ptr<QThreadPool> accountPool_;

    // Quitting state.
    std::chrono::milliseconds quitLimit_ = quitSaveLimit;

    // Capture sources, microphones and permissions.
    SourceList sources_ = CaptureEnvironment::sampleSources();
    MicrophoneList microphones_ = CaptureEnvironment::sampleMicrophones();
    std::optional<QString> selectedSourceID_;
    std::optional<QString> selectedMicID_;
    PermissionMap permissions_ = CaptureEnvironment::samplePermissions();
    qint64 freeDiskBytes_ = initialFreeBytes;
    QPointer<QTimer> panelTimer_;
    std::shared_ptr<TaskHandle> panelRefresh_;

    // Settings.
    CaptionScript defaultScript_ = CaptionScript::hinglish;
    QString outputFolder_;
    bool launchAtLogin_ = false;
    double typeScale_ = 1.0;
    bool countdownEnabled_ = true;
    bool webcamEnabled_ = false;
    RecordShortcut recordShortcut_ = RecordShortcut::standard();
    bool isEditingShortcut_ = false;
    double speedUpFactor_ = 2.0;
    double captionSize_ = 1.0;
    bool basicNotesOnly_ = false;
    WhisperModel whisperModel_ = WhisperModel::largeV3;
    bool burnInCaptions_ = true;
    bool cutFillers_ = true;

    // Sample mode.
    SimulatedSet simulated_;
    bool showsSampleData_ = false;

    // Processing jobs.
    std::set<QUuid> basicOnlyJobs_;
    JobMap jobs_;
    QList<QUuid> jobQueue_;
    std::optional<std::pair<QUuid, std::shared_ptr<TaskHandle>>> runningJob_;
    quint64 jobSerial_ = 0; // tags progress reports with the job they belong to
    bool watchesPhase_ = false;
    bool hasService(TranscriptionJob::Kind kind) const;
    QCoro::Task<void> runJob(TaskHandle &task, TranscriptionJob::Kind kind, QUuid lecture, Lecture started,
                             QString folder, QString movie, QString model, quint64 serial);
    QCoro::Task<void> run(TranscriptionJob::Kind kind, QUuid lecture, QString folder, QString movie, QString model,
                          StageProgress progress, CancelToken cancel);
    void note(const TranscriptionStage &stage, const QUuid &lecture);
    void setJob(const QUuid &lecture, const std::optional<TranscriptionJob> &job);
    void watchPhase();

    // Export.
    std::optional<ExportJob> exportJob_;
    std::shared_ptr<TaskHandle> exportTask_;
    quint64 exportSerial_ = 0; // tags progress reports with their export
    QList<ExportStep> reelSteps(const QList<Reel> &reels, const Lecture &lecture, const QString &folder) const;
    std::optional<ExportStep> videoStep(const Lecture &lecture, const QString &file) const;
    void start(QList<ExportStep> steps, const QUuid &lecture, const QString &done);
    QCoro::Task<void> runExport(TaskHandle &task, QList<ExportStep> steps, QString done, quint64 serial);
    // Stops and awaits the lecture's job and export, before its files go.
    QCoro::Task<void> stopWork(QUuid lecture);

    // Cancels the running job and export when the model goes away; declared
    // last so it runs first.
    struct WorkStop {
        AppModel *model;
        ~WorkStop();
    } workStop_{this};
};

} // namespace qs
