/*
 * Builds and tears down the model, loads the stored settings and carries property changes to the
 * settings and the views. The engine decides the path: with one, the constructor empties the
 * sample lists, runs the stored values through the setters and scans the library folder; without
 * one, it selects the first samples, and writeSetting and removeSetting do nothing. A setter
 * changes its field, writes it if it is a setting, then emits; a scan or the camera question comes
 * last. A refused folder, speed or caption size leaves the field alone but still emits.
 */
#include "app/app_model.h"

#include "accounts/server_access_provider.h"
#include "library/lecture_folders.h"
#include "platform/qs_error.h"
#include "platform/stored_setting.h"

#include <QCoroTimer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cmath>

namespace qs {
namespace {

// Reads the JSON that setRecordShortcut writes, as bytes or as text. A value of another type,
// broken JSON, JSON that is no object and fields that fromJson rejects all give nothing, so the
// caller keeps the shortcut it has.
std::optional<RecordShortcut> storedShortcut(const QVariant &value)
{
    QByteArray data;
    if (value.typeId() == QMetaType::QByteArray)
        data = value.toByteArray();
    else if (value.typeId() == QMetaType::QString)
        data = value.toString().toUtf8();
    else
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return RecordShortcut::fromJson(document.object());
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

} // namespace

double AppModel::Clock::steadySeconds()
{
    using namespace std::chrono;
    // The steady clock's starting point is arbitrary, so only differences between two readings
    // mean anything. Changes of the wall clock don't affect them.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QCoro::Task<void> AppModel::Clock::sleepFor(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

std::shared_ptr<QSettings> AppModel::standardSettings()
{
    return std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillstead"),
                                       QStringLiteral("Quillstead"));
}

bool AppModel::openPermissionSettings(CapturePermission permission)
{
    const SettingsPage page = Permissions::settingsPage(permission);
    // An empty program means that the desktop has no such page. Otherwise the answer tells only
    // whether the program started; it runs detached and can outlive the application.
    if (page.program.isEmpty())
        return false;
    return QProcess::startDetached(page.program, page.arguments);
}

void AppModel::trashItem(const QString &path)
{
    // Qt puts the item in the working folder when it cannot make the home
    // Trash (a data folder that does not exist yet): make it first.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    // mkpath also succeeds when the folder exists, so this costs nothing on later calls. It makes
    // the parent folders too, which a new home folder may lack.
    for (const QString &sub : {QStringLiteral("/files"), QStringLiteral("/info")})
        if (!QDir().mkpath(trash + sub))
            throw FileError(QStringLiteral("The Trash folder couldn't be made."), trash);
    // Set on every call, also for a Trash that was there before: only the owner may list, enter or
    // change it.
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    if (!file.moveToTrash()) {
        // Copied before anything else runs, because building the detail text below may itself
        // change errno.
        const int code = errno;
        const QString detail = path + QStringLiteral(": ") + file.errorString();
        switch (code) {
        // A rename can't cross file systems and reports EXDEV, which is why this case speaks of
        // another drive.
        case EXDEV:
            throw FileError(QStringLiteral("It is on another drive than the Trash."), detail);
        case EROFS:
            throw FileError(QStringLiteral("The folder is read-only."), detail);
        case EACCES:
        case EPERM:
            throw FileError(QStringLiteral("Quillstead isn't allowed to move it."), detail);
        case ENOENT:
            throw FileError(QStringLiteral("It isn't there any more."), detail);
        default:
            throw FileError(QStringLiteral("“%1” couldn't be moved to the Trash.").arg(QFileInfo(path).fileName()),
                            detail);
        }
    }
}

void AppModel::revealInFileManager(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Blocks the calling thread for up to 5000 ms. A missing service, a refusal and a timeout all
    // come back as a message of another type than a reply, so the one check below covers them.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // The fallback opens only the folder of the first path and selects nothing; files in other
    // folders aren't shown.
    if (answer.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

bool AppModel::isStorableSpeedUp(double factor)
{
    // The lower end is open and the upper one closed: 1.0 is refused, 1.25 and 4.0 pass. Loading
    // and setSpeedUpFactor share this check, so a value accepted in one run is accepted at the
    // next launch.
    return std::isfinite(factor) && factor > 1 && factor <= 4;
}

bool AppModel::isStorableCaptionSize(double size)
{
    // Both ends count, so 0.5 and 2.0 pass while 0.49 is refused.
    return std::isfinite(size) && size >= 0.5 && size <= 2;
}

AppModel::AppModel(Collaborators collaborators, QObject *parent) : AppModel(std::move(collaborators), Seams{}, parent) {}

// The order matters: the settings object, the seams and the store must exist before
// connectRecorder, because the setters it calls write settings and may scan the folder into the
// store.
AppModel::AppModel(Collaborators collaborators, Seams seams, QObject *parent)
    : QObject(parent), engine_(std::move(collaborators.engine)), transcriber_(std::move(collaborators.transcriber)),
      notesService_(std::move(collaborators.notes)), reelService_(std::move(collaborators.reels)),
      accounts_(std::move(collaborators.accounts)), environment_(std::move(collaborators.environment)),
      defaults_(collaborators.defaults ? std::move(collaborators.defaults) : standardSettings()),
      seams_(std::move(seams)), outputFolder_(LibraryLocation::defaultSetting())
{
    levelMonitor_ = seams_.levelMonitor ? seams_.levelMonitor : std::make_shared<MicrophoneLevelMeter>();
    moveToTrash = seams_.moveToTrash ? seams_.moveToTrash : &trashItem;
    revealFiles = seams_.revealFiles ? seams_.revealFiles : &revealInFileManager;

    store_ = std::move(collaborators.store);
    if (!store_) {
        // Live: an empty library until the folder is scanned; else the samples.
        std::optional<QList<Lecture>> lectures;
        if (engine_)
            lectures = QList<Lecture>();
        store_ = std::make_shared<LectureStore>(lectures, seams_.clock.now());
    }

    // Both branches fill the field directly. The setter would write the key, even without an
    // engine, and turn a value that was only passed in into a stored one.
    if (collaborators.onboardingComplete)
        onboardingComplete_ = *collaborators.onboardingComplete;
    else
        onboardingComplete_ = storedBool(defaults_->value(Keys::onboardingComplete)).value_or(false);

    if (engine_) {
        connectRecorder();
    } else {
        // Without an engine these setters store nothing, so selecting the first samples leaves the
        // user's saved choices alone.
        setSelectedSourceID(sources_.isEmpty() ? std::nullopt : std::optional<QString>(sources_.first().id));
        setSelectedMicID(microphones_.isEmpty() ? std::nullopt : std::optional<QString>(microphones_.first().id));
    }
    readStoredSession();
}

AppModel::~AppModel()
{
    // The engine is shared and may outlive the model, so the hook is taken off first.
    if (engine_)
        engine_->onUnexpectedStop = nullptr;
    // Cancelling must come before the wait: an account call may be waiting for the keyring's
    // password prompt, and waitForDone has no time limit. The wait itself keeps the members alive
    // until the last call has returned.
    accountWork_.cancel();
    if (accountPool_)
        accountPool_->waitForDone();
}

void AppModel::connectRecorder()
{
    // The fields start out with the sample lists, so a live model empties them before anything can
    // show them as real devices or permissions.
    setMicrophones({});
    setSources({});
    setPermissions({});

    // Comes before the scan below, so that the scan reads the stored library folder and not the
    // default.
    applyStoredSettings();

    if (engine_) {
        // The pointer turns null when the model is deleted, so a callback that comes late is
        // dropped.
        QPointer<AppModel> self(this);
        engine_->onUnexpectedStop = [self](const QString &message) {
            if (self)
                self->recordingStoppedByItself(message);
        };
    }

    setMicrophones(environment_.microphones());
    refreshPermissions();
    // setOutputFolder scans only when the folder changes, so this call is what loads the library
    // when the default folder is in use.
    reloadLibrary();
}

// Values go through the setters, so each accepted one is also written back and announced. For most
// settings a missing or unusable value skips the setter: the field keeps its default and the
// stored value stays as it is. The webcam, the two selected IDs and basicNotesOnly are set in any
// case.
void AppModel::applyStoredSettings()
{
    QSettings &stored = *defaults_;
    const auto has = [&](const QString &key) { return stored.contains(key); };
    const auto value = [&](const QString &key) { return stored.value(key); };

    if (const auto text = storedText(value(Keys::captionScript)))
        if (const auto script = fromRaw<CaptionScript>(*text))
            setDefaultScript(*script);

    // A folder that isn't absolute once "~" is expanded keeps the default.
    if (const auto text = storedText(value(Keys::outputFolder)))
        if (LibraryLocation::expand(*text))
            setOutputFolder(*text);

    if (has(Keys::countdown))
        if (const auto on = storedBool(value(Keys::countdown)))
            setCountdownEnabled(*on);

    // Asks the environment directly, because permissions_ is still empty at this point. An
    // environment without a permission function counts as not granted.
    const bool cameraGranted = environment_.permission
        && environment_.permission(CapturePermission::camera) == PermissionState::granted;
    // A stored true without the camera permission becomes false and is written back so. The
    // setter's call of askForCamera is therefore reached at launch only when the camera is already
    // granted.
    setWebcamEnabled(storedBool(value(Keys::webcam)).value_or(false) && cameraGranted);

    if (has(Keys::recordShortcut))
        if (const auto shortcut = storedShortcut(value(Keys::recordShortcut)))
            setRecordShortcut(*shortcut);

    // The IDs are taken without a check against the lists, which are still empty here. A missing
    // ID clears the selection.
    setSelectedSourceID(storedText(value(Keys::sourceID)));
    setSelectedMicID(storedText(value(Keys::microphoneID)));

    if (const auto text = storedText(value(Keys::whisperModel)))
        if (const auto model = fromRaw<WhisperModel>(*text))
            setWhisperModel(*model);

    // A stored 5, for example, fails the range check and leaves the factor at 2.0.
    if (has(Keys::speedUpFactor))
        if (const auto factor = storedDouble(value(Keys::speedUpFactor)); factor && isStorableSpeedUp(*factor))
            setSpeedUpFactor(*factor);

    if (has(Keys::captionSize))
        if (const auto size = storedDouble(value(Keys::captionSize)); size && isStorableCaptionSize(*size))
            setCaptionSize(*size);

    // Uses the same reading rule as the server access provider, so the switch on screen and the
    // provider judge a stored value alike.
    setBasicNotesOnly(basicNotesOnlySetting(stored));

    if (has(Keys::burnInCaptions))
        if (const auto on = storedBool(value(Keys::burnInCaptions)))
            setBurnInCaptions(*on);

    if (has(Keys::cutFillers))
        if (const auto on = storedBool(value(Keys::cutFillers)))
            setCutFillers(*on);
}

void AppModel::writeSetting(const QString &key, const QVariant &value)
{
    if (isLive())
        writeAlways(key, value);
}

void AppModel::writeAlways(const QString &key, const QVariant &value)
{
    defaults_->setValue(key, value);
    // Writes the file now instead of leaving it to the event loop, so a crash soon afterwards
    // doesn't lose the change. It also takes in what other processes wrote to the file.
    defaults_->sync();
}

void AppModel::removeSetting(const QString &key)
{
    if (!isLive())
        return;
    defaults_->remove(key);
    defaults_->sync();
}

QString AppModel::outputURL() const
{
    // outputFolder_ keeps the text as it was entered, with any "~", and is expanded anew at each
    // call.
    if (const auto folder = LibraryLocation::expand(outputFolder_))
        return *folder;
    // Two steps back: the default folder, then the home folder, so callers get a path in every
    // case.
    return LibraryLocation::expand(LibraryLocation::defaultSetting()).value_or(QDir::homePath());
}

QList<Lecture> AppModel::visibleLectures() const
{
    // Only hides the lectures from the views; the store keeps them, and they return when the flag
    // goes off.
    if (showsEmptyLibrary_)
        return {};
    return store_->lectures();
}

void AppModel::reloadLibrary()
{
    // A scan would replace the sample lectures in the store with the folder's.
    if (!engine_ || showsSampleData_)
        return;
    // The folder of a recording in progress goes along so that its unfinished files don't turn up
    // as a lecture.
    store_->showFolder(outputURL(), recordingFolder_);
    updateFreeSpace();
}

void AppModel::show(const QString &text, ToastKind kind)
{
    setToast(ToastMessage(text, kind));
}

void AppModel::open(const Lecture &lecture, DetailTab tab)
{
    setSidebar(SidebarItem::library);
    setDetailTab(tab);
    // Set last, so a view that reacts to the opened lecture finds the sidebar and the tab already
    // right.
    setOpenLectureID(lecture.id);
}

// Published properties: every assignment is announced.

#define QS_PUBLISHED_SETTER(Type, member, setter, signal)                                                          \
    void AppModel::setter(Type value)                                                                              \
    {                                                                                                              \
        member = value;                                                                                            \
        emit signal();                                                                                             \
    }

// The member holds the new value before the signal goes out, so a slot that reads the getter sees
// it. Nothing compares old and new: a slot that calls the setter of its own signal would go round
// without end.
QS_PUBLISHED_SETTER(SidebarItem, sidebar_, setSidebar, sidebarChanged)
QS_PUBLISHED_SETTER(const std::optional<QUuid> &, openLectureID_, setOpenLectureID, openLectureIDChanged)
QS_PUBLISHED_SETTER(DetailTab, detailTab_, setDetailTab, detailTabChanged)
QS_PUBLISHED_SETTER(SettingsTab, settingsTab_, setSettingsTab, settingsTabChanged)
QS_PUBLISHED_SETTER(const std::optional<ToastMessage> &, toast_, setToast, toastChanged)
QS_PUBLISHED_SETTER(const std::optional<DeleteRequest> &, pendingDelete_, setPendingDelete, pendingDeleteChanged)
QS_PUBLISHED_SETTER(bool, showsEmptyLibrary_, setShowsEmptyLibrary, showsEmptyLibraryChanged)
QS_PUBLISHED_SETTER(int, attention_, setAttention, attentionChanged)
QS_PUBLISHED_SETTER(const SignInState &, signIn_, setSignIn, signInChanged)
QS_PUBLISHED_SETTER(int, onboardingStep_, setOnboardingStep, onboardingStepChanged)
QS_PUBLISHED_SETTER(bool, introShown_, setIntroShown, introShownChanged)
QS_PUBLISHED_SETTER(const RecordingPhase &, phase_, setPhase, phaseChanged)
QS_PUBLISHED_SETTER(double, elapsed_, setElapsed, elapsedChanged)
QS_PUBLISHED_SETTER(const QString &, lectureTitle_, setLectureTitle, lectureTitleChanged)
QS_PUBLISHED_SETTER(double, micLevel_, setMicLevel, micLevelChanged)
QS_PUBLISHED_SETTER(bool, penActive_, setPenActive, penActiveChanged)
QS_PUBLISHED_SETTER(bool, lastRecordingFailed_, setLastRecordingFailed, lastRecordingFailedChanged)
QS_PUBLISHED_SETTER(const QString &, failureTitle_, setFailureTitle, failureTitleChanged)
QS_PUBLISHED_SETTER(const QString &, failureMessage_, setFailureMessage, failureMessageChanged)
QS_PUBLISHED_SETTER(const SourceList &, sources_, setSources, sourcesChanged)
QS_PUBLISHED_SETTER(const MicrophoneList &, microphones_, setMicrophones, microphonesChanged)
QS_PUBLISHED_SETTER(const PermissionMap &, permissions_, setPermissions, permissionsChanged)
QS_PUBLISHED_SETTER(qint64, freeDiskBytes_, setFreeDiskBytes, freeDiskBytesChanged)
QS_PUBLISHED_SETTER(bool, launchAtLogin_, setLaunchAtLogin, launchAtLoginChanged)
QS_PUBLISHED_SETTER(double, typeScale_, setTypeScale, typeScaleChanged)
QS_PUBLISHED_SETTER(bool, isEditingShortcut_, setIsEditingShortcut, isEditingShortcutChanged)
QS_PUBLISHED_SETTER(const SimulatedSet &, simulated_, setSimulated, simulatedChanged)
QS_PUBLISHED_SETTER(const JobMap &, jobs_, setJobs, jobsChanged)
QS_PUBLISHED_SETTER(const std::optional<ExportJob> &, exportJob_, setExportJob, exportJobChanged)

#undef QS_PUBLISHED_SETTER

// Settings: every assignment, also of the same value, is written (when live)
// and then runs the setting's side effect.

void AppModel::setOnboardingComplete(bool value)
{
    onboardingComplete_ = value;
    writeAlways(Keys::onboardingComplete, value);
    emit onboardingCompleteChanged();
}

void AppModel::setSelectedSourceID(const std::optional<QString> &value)
{
    selectedSourceID_ = value;
    if (value)
        writeSetting(Keys::sourceID, *value);
    else
        removeSetting(Keys::sourceID);
    emit selectedSourceIDChanged();
}

void AppModel::setSelectedMicID(const std::optional<QString> &value)
{
    selectedMicID_ = value;
    if (value)
        writeSetting(Keys::microphoneID, *value);
    else
        removeSetting(Keys::microphoneID);
    emit selectedMicIDChanged();
}

void AppModel::setDefaultScript(CaptionScript value)
{
    defaultScript_ = value;
    // The raw value is what fromRaw looks up at the next launch. Renaming one makes a saved choice
    // unreadable, and the default returns.
    writeSetting(Keys::captionScript, rawValue(value));
    emit defaultScriptChanged();
}

void AppModel::setOutputFolder(const QString &value)
{
    // A folder that isn't absolute once "~" is expanded would be shown while
    // recordings go to the default: keep the folder there is.
    if (!LibraryLocation::expand(value)) {
        // The field is unchanged, but a view still showing the refused text is told to read the
        // kept folder again.
        emit outputFolderChanged();
        return;
    }
    // Compared before the field is overwritten, and as text: "~/Classes" and the same folder
    // written out in full count as a change and cause a new scan.
    const bool changed = value != outputFolder_;
    outputFolder_ = value;
    writeSetting(Keys::outputFolder, value);
    emit outputFolderChanged();
    // Must follow the assignment, because reloadLibrary gets the folder from outputFolder_ through
    // outputURL().
    if (changed)
        reloadLibrary();
}

void AppModel::setCountdownEnabled(bool value)
{
    countdownEnabled_ = value;
    writeSetting(Keys::countdown, value);
    emit countdownEnabledChanged();
}

void AppModel::setWebcamEnabled(bool value)
{
    // Worked out before the field changes. Only a step from off to on asks for the camera; setting
    // true again asks nothing.
    const bool switchedOn = value && !webcamEnabled_;
    webcamEnabled_ = value;
    writeSetting(Keys::webcam, value);
    emit webcamEnabledChanged();
    if (switchedOn)
        askForCamera();
}

void AppModel::setRecordShortcut(const RecordShortcut &value)
{
    recordShortcut_ = value;
    // These compact bytes are what storedShortcut parses at the next launch.
    const QByteArray data = QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact);
    if (data.isEmpty())
        removeSetting(Keys::recordShortcut);
    else
        writeSetting(Keys::recordShortcut, data);
    emit recordShortcutChanged();
}

void AppModel::setSpeedUpFactor(double value)
{
    // The same range as a stored value; a refused one leaves the old and
    // tells the views to show it again.
    if (!isStorableSpeedUp(value)) {
        emit speedUpFactorChanged();
        return;
    }
    speedUpFactor_ = value;
    writeSetting(Keys::speedUpFactor, value);
    emit speedUpFactorChanged();
}

void AppModel::setCaptionSize(double value)
{
    if (!isStorableCaptionSize(value)) {
        // No value changed: the signal makes a control that shows, say, 3.0 go back to the size in
        // use.
        emit captionSizeChanged();
        return;
    }
    captionSize_ = value;
    writeSetting(Keys::captionSize, value);
    emit captionSizeChanged();
}

void AppModel::setBasicNotesOnly(bool value)
{
    basicNotesOnly_ = value;
    // The provider's default check reads the stored key and not this field, so with the standard
    // settings it is this write that keeps the next notes or reels off the server.
    writeSetting(Keys::basicNotesOnly, value);
    emit basicNotesOnlyChanged();
}

void AppModel::setWhisperModel(WhisperModel value)
{
    whisperModel_ = value;
    writeSetting(Keys::whisperModel, rawValue(value));
    emit whisperModelChanged();
}

void AppModel::setBurnInCaptions(bool value)
{
    burnInCaptions_ = value;
    writeSetting(Keys::burnInCaptions, value);
    emit burnInCaptionsChanged();
}

void AppModel::setCutFillers(bool value)
{
    cutFillers_ = value;
    // As in the other settings, the write comes before the signal, so a slot that reads defaults()
    // of a live model finds the new value.
    writeSetting(Keys::cutFillers, value);
    emit cutFillersChanged();
}

} // namespace qs
