/*
 * Builds an app model whose surroundings do nothing: no capture, no server and no file actions.
 * makeStillAppModel prepares the settings and collaborators, then joins them with stillEnvironment
 * and stillSeams.
 */
#include "app/still_app_model.h"

#include "notes/notes_maker.h"

#include <QSettings>

namespace qs {

// The map must hold each permission that will be asked for, since at() throws std::out_of_range
// for a missing one.
CaptureEnvironment stillEnvironment(PermissionMap states)
{
    return CaptureEnvironment{
        .permission = [states = std::move(states)](CapturePermission p) { return states.at(p); },
        .request = [](CapturePermission) -> QCoro::Task<bool> { co_return false; },
        .sources = []() -> QCoro::Task<QList<CaptureSourceInfo>> { co_return QList<CaptureSourceInfo>(); },
        .microphones = [] { return QList<MicrophoneInfo>(); },
        .defaultMicrophoneID = [] { return std::optional<QString>(); },
    };
}

AppModel::Seams stillSeams()
{
    AppModel::Seams seams;
    seams.freeBytes = [](const QString &) { return std::optional<qint64>(AppModel::initialFreeBytes); };
    seams.levelMonitor = std::make_shared<StillMeter>();
    // Empty functions rather than unset ones, so calling them is valid and has no effect.
    seams.moveToTrash = [](const QString &) {};
    seams.revealFiles = [](const QStringList &) {};
    return seams;
}

std::unique_ptr<AppModel> makeStillAppModel(const QString &settingsPath, const QString &library,
                                            std::shared_ptr<LectureStore> store)
{
    auto settings = std::make_shared<QSettings>(settingsPath, QSettings::IniFormat);
    // Written before the model is constructed, so the folder is already in the settings it
    // receives.
    settings->setValue(AppModel::Keys::outputFolder, library);
    AppModel::Collaborators c;
    c.onboardingComplete = true;
    c.defaults = settings;
    c.store = std::move(store);
    c.engine = std::make_shared<StillEngine>();
    c.notes = std::make_shared<NotesMaker>([] { return std::optional<ServerAccess>(); });
    PermissionMap granted;
    // Going through the whole list gives the at() lookup in stillEnvironment an entry for each
    // listed permission.
    for (CapturePermission p : allCapturePermissions)
        granted[p] = PermissionState::granted;
    c.environment = stillEnvironment(std::move(granted));
    return std::make_unique<AppModel>(std::move(c), stillSeams());
}

} // namespace qs
