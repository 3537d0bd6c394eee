/*
 * Makes the app models behind a sheet page, each with its own settings file and its session read
 * finished before it is handed out, and deletes the page's views ahead of those models.
 */
#include "sheet_models.h"

#include <QCoroTask>
#include <QSettings>

namespace qsdev {
using namespace qs;

ModelPage::~ModelPage()
{
    // An empty name matches any child, and a deleted child leaves the list, so the loop ends when
    // none remain. models_ is still alive here.
    while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

AppModel &ModelPage::model(bool live, PermissionMap states, std::optional<AccountClient> accounts)
{
    // Numbered by the models made so far: settings0.ini, then settings1.ini. The library folder
    // below has no number and is the same for all of a page's models.
    auto settings = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings%1.ini").arg(models_.size())),
                                                QSettings::IniFormat);
    settings->setValue(AppModel::Keys::outputFolder, dir_.filePath(QStringLiteral("library")));
    AppModel::Collaborators c;
    c.onboardingComplete = true;
    c.defaults = settings;
    c.accounts = std::move(accounts);
    if (live)
        c.engine = std::make_shared<StillEngine>();
    c.environment = stillEnvironment(std::move(states));
    AppModel::Seams seams = stillSeams();
    seams.openSettings = [](CapturePermission) { return true; };
    models_.push_back(std::make_unique<AppModel>(std::move(c), std::move(seams)));
    // The model sits on the heap, so the reference survives growth of the vector.
    AppModel &model = *models_.back();
    // Runs an event loop until the task ends.
    QCoro::waitFor(TaskHandle::wait(model.sessionReadTask()));
    return model;
}

} // namespace qsdev
