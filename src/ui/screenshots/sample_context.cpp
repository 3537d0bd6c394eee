/*
 * Supplies a screen with an app model whose outside effects are replaced by fixed or empty
 * functions, and a window that keeps this context alive. model() builds everything on its first
 * call; store(), lectureAt() and openLectureAt() go through it and so may trigger that build.
 */
#include "ui/screenshots/sample_context.h"

#include "platform/qs_error.h"

#include <QSettings>
#include <QVBoxLayout>

namespace qs {
namespace {

// The meter of a model that never listens: the level stays where it is put.
struct StillMeter final : LevelMeter {
    void start(const std::optional<QString> &) override {}
    void stop() override {}
    double level() const override { return 0; }
};

} // namespace

SampleContext::SampleContext(Library library) : library_(library) {}

SampleContext::~SampleContext() = default;

QDateTime SampleContext::now()
{
    return QDateTime(QDate(2025, 3, 14), QTime(11, 0), Qt::UTC);
}

AppModel &SampleContext::model()
{
    if (model_)
        return *model_;
    // Checked before the settings file is placed in the folder; on failure the model stays unset
    // and a later call tries again.
    if (!folder_.isValid())
        throw FileError(QStringLiteral("Couldn't make a temporary folder: %1").arg(folder_.errorString()));
    auto settings =
        std::make_shared<QSettings>(folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    AppModel::Collaborators collaborators;
    // The explicit shared pointer type gives both branches of the choice one common type.
    collaborators.store = library_ == Library::empty ? std::shared_ptr<LectureStore>(LectureStore::empty())
                                                     : std::make_shared<LectureStore>(std::nullopt, now());
    collaborators.onboardingComplete = true;
    collaborators.environment = CaptureEnvironment::live();
    collaborators.defaults = settings;
    AppModel::Seams seams;
    seams.clock.now = [] { return now(); };
    seams.freeBytes = [](const QString &) { return std::optional<qint64>(AppModel::initialFreeBytes); };
    seams.openSettings = [](CapturePermission) { return true; };
    // A constant instead of chance, like the fixed clock above, keeps repeated renders alike.
    seams.random = [] { return 0.5; };
    seams.levelMonitor = std::make_shared<StillMeter>();
    seams.moveToTrash = [](const QString &) {};
    seams.revealFiles = [](const QStringList &) {};
    model_ = std::make_unique<AppModel>(std::move(collaborators), std::move(seams));
    return *model_;
}

QUuid SampleContext::lectureAt(int position)
{
    // Taken by reference from the store, so the range check and the lookup below use the same
    // list.
    const QList<Lecture> &lectures = store().lectures();
    if (position < 0 || position >= lectures.size())
        throw QsError(QStringLiteral("The sample library has no lecture at position %1.").arg(position));
    return lectures.at(position).id;
}

void SampleContext::openLectureAt(int position)
{
    model().setOpenLectureID(lectureAt(position));
}

ScreenHost::ScreenHost(std::unique_ptr<SampleContext> context, QWidget *view)
    : context_(std::move(context)), view_(view)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
}

// Members are destroyed before the QWidget base deletes its children, so without this loop
// context_ would go first. The search starts anew each time because deleting one child may remove
// others.
ScreenHost::~ScreenHost()
{
    // The views read the context: they go first.
    while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

} // namespace qs
