#include "sheet_models.h"

#include <QCoroTask>
#include <QSettings>

namespace qsdev {
using namespace qs;

ModelPage::~ModelPage()
{
    while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

AppModel &ModelPage::model(bool live, PermissionMap states, std::optional<AccountClient> accounts)
{
    auto settings = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings%1.ini").arg(models_.size())),
                                                QSettings::IniFormat);
    settings->setValue(AppModel::Keys::outputFolder, dir_.filePath(QStringLiteral("library")));
    AppModel::Collaborators c;
    c.onboardingComplete = true;
    c.defaults = settings;
    c.accounts = std::move(accounts);
    if (live)
        c.engine = std::make_shared<StillEngine>();
    c.environment = CaptureEnvironment{
        .permission = [states](CapturePermission p) { return states.at(p); },
        .request = [](CapturePermission) -> QCoro::Task<bool> { co_return false; },
        .sources = []() -> QCoro::Task<QList<CaptureSourceInfo>> { co_return QList<CaptureSourceInfo>(); },
        .microphones = [] { return QList<MicrophoneInfo>(); },
        .defaultMicrophoneID = [] { return std::optional<QString>(); },
    };
    AppModel::Seams seams;
    seams.freeBytes = [](const QString &) { return std::optional<qint64>(AppModel::initialFreeBytes); };
    seams.openSettings = [](CapturePermission) { return true; };
    seams.levelMonitor = std::make_shared<StillMeter>();
    seams.moveToTrash = [](const QString &) {};
    seams.revealFiles = [](const QStringList &) {};
    models_.push_back(std::make_unique<AppModel>(std::move(c), std::move(seams)));
    AppModel &model = *models_.back();
    QCoro::waitFor(TaskHandle::wait(model.sessionReadTask()));
    return model;
}

} // namespace qsdev
