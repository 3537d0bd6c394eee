/*
 * Gives the recording tests an AppModel whose outside effects are replaced by fakes. A test sets
 * the fixture's fields, calls make, and later reads what the model asked for from the shared
 * meter, requests and sleeps. The helpers below build capture sources and click buttons in widgets
 * that may not have been shown.
 */
#pragma once

#include "../views/views_fixture.h"

#include "app/app_model.h"

#include <QAbstractButton>
#include <QLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace recordingtest {

// A level meter that remembers what it was asked.
struct CountingMeter final : qs::LevelMeter {
    // An empty optional is kept as well, so a start without a chosen microphone still counts.
    std::vector<std::optional<QString>> starts;
    int stops = 0;
    void start(const std::optional<QString> &id) override { starts.push_back(id); }
    void stop() override { ++stops; }
    double level() const override { return 0.25; }
};

// An app model over a temporary library and settings; waits return at once.
struct RecordingFixture {
    // Has to stay before settings, whose initializer uses its path: members are built in the order
    // of their declaration.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<CountingMeter> meter = std::make_shared<CountingMeter>();
    // Shared with the model's environment, so a test can change a permission even after make.
    std::shared_ptr<qs::PermissionMap> states = std::make_shared<qs::PermissionMap>(qs::CaptureEnvironment::samplePermissions());
    std::shared_ptr<std::vector<qs::CapturePermission>> requests = std::make_shared<std::vector<qs::CapturePermission>>();
    std::shared_ptr<int> sleeps = std::make_shared<int>(0);
    // Runs inside every wait of the model.
    std::shared_ptr<std::function<void()>> duringSleep = std::make_shared<std::function<void()>>();
    qint64 freeBytes = 7'000'000'000;

    // With live the model gets a do-nothing engine, otherwise none. The fixture must outlive the
    // model and stay in place, because the free space callback keeps a pointer to it.
    std::unique_ptr<qs::AppModel> make(bool live)
    {
        // The folder is stored before the model is built, so that the model can find it in the
        // temporary directory from the start.
        settings->setValue(qs::AppModel::Keys::outputFolder, dir.filePath("library"));
        settings->sync();
        qs::AppModel::Seams seams;
        auto counted = sleeps;
        auto during = duringSleep;
        // The coroutine finishes without suspending, whatever the requested time. The wait is
        // counted before the hook runs, so the hook sees a count that includes its own wait.
        seams.clock.sleep = [counted, during](std::chrono::milliseconds) -> QCoro::Task<void> {
            ++*counted;
            if (*during)
                (*during)();
            co_return;
        };
        seams.freeBytes = [this](const QString &) { return std::optional<qint64>(freeBytes); };
        seams.openSettings = [](qs::CapturePermission) { return true; };
        seams.levelMonitor = meter;
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [](const QStringList &) {};
        qs::AppModel::Collaborators c;
        c.onboardingComplete = true;
        if (live)
            c.engine = std::make_shared<viewstest::NullEngine>();
        c.defaults = settings;
        auto states_ = states;
        auto requests_ = requests;
        c.environment = qs::CaptureEnvironment{
            .permission = [states_](qs::CapturePermission p) { return states_->at(p); },
            .request = [states_, requests_](qs::CapturePermission p) -> QCoro::Task<bool> {
                // The request is logged and the state changed before the answer is returned, so a
                // caller that rereads the permission afterwards finds notGranted.
                requests_->push_back(p);
                (*states_)[p] = qs::PermissionState::notGranted;
                co_return false;
            },
            .sources = []() -> QCoro::Task<QList<qs::CaptureSourceInfo>> { co_return QList<qs::CaptureSourceInfo>(); },
            .microphones = [] { return QList<qs::MicrophoneInfo>(); },
            .defaultMicrophoneID = [] { return std::optional<QString>(); },
        };
        return std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
    }
};

// Without a name the number supplies one: display(2) is called "Display 2".
inline qs::CaptureSourceInfo display(int n, const QString &name = QString())
{
    return {qs::CaptureSourceInfo::displayID(std::uint32_t(n)), name.isEmpty() ? QStringLiteral("Display %1").arg(n) : name,
            QStringLiteral("1920 × 1080"), false, std::nullopt};
}

// The number ends up in the identifier: window(9) is found as "window:9".
inline qs::CaptureSourceInfo window(int n, const QString &name = QStringLiteral("Board"))
{
    return {qs::CaptureSourceInfo::windowID(std::uint32_t(n)), name, QStringLiteral("Browser window"), true, std::nullopt};
}

inline void click(QAbstractButton *button)
{
    // A window that was never shown may not have laid out its children yet, so the layout is
    // applied first.
    if (QLayout *layout = button->window()->layout())
        layout->activate();
    // A button that is still empty after that has no point inside it to click, so it takes its
    // preferred size.
    if (button->size().isEmpty())
        button->resize(button->sizeHint());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace recordingtest
