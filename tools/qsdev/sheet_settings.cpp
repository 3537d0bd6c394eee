/*
 * Builds the settings and onboarding sheets. Each view gets its own sample model from the page,
 * with the state to show set first, while the page's scheduler is shared. The environment handed
 * to the views replaces what would reach outside: autostart goes to a temporary path, and choosing
 * a folder or opening a link does nothing.
 */
#include "sheet.h"

#include "app/app_model.h"
#include "design/type_style.h"
#include "ui/kit/scheduler.h"
#include "ui/settings/onboarding_view.h"
#include "ui/settings/settings_view.h"

#include <QSettings>
#include <QTemporaryDir>

namespace qsdev {
namespace {

using namespace qs;

// A sheet page over sample app models whose settings live in a temporary
// folder; the views go before the models.
class SampleModelPage : public SheetPage {
public:
    using SheetPage::SheetPage;
    ~SampleModelPage() override
    {
        // Views hold references to the models and the scheduler, which are destroyed before the
        // base class would delete its children.
        while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    AppModel &sample()
    {
        AppModel::Collaborators c;
        c.onboardingComplete = true;
        // The count so far names the file, settings0.ini first, so no model sees what another has
        // stored.
        c.defaults = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings%1.ini").arg(models_.size())),
                                                 QSettings::IniFormat);
        models_.push_back(std::make_unique<AppModel>(std::move(c)));
        return *models_.back();
    }
    ManualScheduler &scheduler() { return scheduler_; }
    // The autostart entry goes to the temporary folder, never the user's.
    SettingsEnvironment environment()
    {
        SettingsEnvironment environment;
        environment.launchAtLogin = LaunchAtLogin(dir_.filePath(QStringLiteral("autostart/quillstead.desktop")));
        // Never calls back, so a view that asks for a folder gets no answer, not even a cancelled
        // one.
        environment.folderChooser = [](QWidget *, const FolderRequest &, std::function<void(std::optional<QString>)>) {};
        environment.openURL = [](const QUrl &) {};
        return environment;
    }

private:
    // First of the members and so the last destroyed, after the models whose settings files it
    // holds.
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<AppModel>> models_;
    ManualScheduler scheduler_;
};

QWidget *settingsView(SampleModelPage &page, AppModel &model, SettingsPlacement placement, QSize size)
{
    // The environment is made anew for each view, but all of a page's views point at the same
    // autostart path.
    auto *view = new SettingsView(model, *model.store(), page.scheduler(), placement, page.environment());
    view->setFixedSize(size);
    return view;
}

std::unique_ptr<QWidget> settingsSheet()
{
    auto page = std::make_unique<SampleModelPage>(QStringLiteral("Settings"), 1160);
    const QSize window(860, 680);
    page->addSection(QStringLiteral("The settings window, one tab each"));
    // Goes through the full list of tabs, so a tab added there appears here by itself. The chosen
    // tab is model state, hence one model each.
    for (const SettingsTab tab : allSettingsTabs) {
        AppModel &model = page->sample();
        model.setSettingsTab(tab);
        page->addWide(rawValue(tab), settingsView(*page, model, SettingsPlacement::window, window), window.width());
    }
    page->addSection(QStringLiteral("Other states"));
    AppModel &embedded = page->sample();
    embedded.setSettingsTab(SettingsTab::captions);
    embedded.setDefaultScript(CaptionScript::hindi);
    embedded.setCaptionSize(1.2);
    page->addWide(QStringLiteral("embedded, Hindi, large"),
                  settingsView(*page, embedded, SettingsPlacement::embedded, window), window.width());
    AppModel &narrow = page->sample();
    narrow.setSettingsTab(SettingsTab::about);
    page->addWide(QStringLiteral("narrow, 520: tabs scroll"),
                  settingsView(*page, narrow, SettingsPlacement::window, QSize(520, 680)), 520);
    AppModel &empty = page->sample();
    empty.setSettingsTab(SettingsTab::recording);
    empty.setSources({});
    empty.setMicrophones({});
    auto *large = settingsView(*page, empty, SettingsPlacement::window, window);
    // As the application does: the window takes the model's text size.
    setTypeScale(large, 1.3);
    empty.setTypeScale(1.3);
    page->addWide(QStringLiteral("no sources, text 130%"), large, window.width());
    return page;
}

std::unique_ptr<QWidget> onboardingSheet()
{
    auto page = std::make_unique<SampleModelPage>(QStringLiteral("Onboarding"), 960);
    const QStringList names{QStringLiteral("welcome"), QStringLiteral("permissions"), QStringLiteral("setup")};
    // Steps count from 0 and labels from 1, so step 0 is labelled "1 welcome".
    for (int step = 0; step < names.size(); ++step) {
        AppModel &model = page->sample();
        model.setOnboardingStep(step);
        page->addWide(QStringLiteral("%1 %2").arg(step + 1).arg(names[step]),
                      new OnboardingView(model, page->scheduler(), [] {}, page->environment().folderChooser), 720);
    }
    page->addSection(QStringLiteral("Other states"));
    AppModel &hindi = page->sample();
    hindi.setOnboardingStep(2);
    hindi.setDefaultScript(CaptionScript::hindi);
    // Only stored as text in the model; nothing here creates the folder.
    hindi.setOutputFolder(QStringLiteral("~/वीडियो/कक्षाएँ और एक बहुत लंबा फ़ोल्डर नाम"));
    page->addWide(QStringLiteral("setup, Hindi, long folder"),
                  new OnboardingView(hindi, page->scheduler(), [] {}, page->environment().folderChooser), 720);
    AppModel &beyond = page->sample();
    // The last real step is 2, so this is one too many; the label records that setup is what
    // should appear.
    beyond.setOnboardingStep(3);
    page->addWide(QStringLiteral("step value 3: setup"),
                  new OnboardingView(beyond, page->scheduler(), [] {}, page->environment().folderChooser), 720);
    return page;
}

// Like the settings entry below, it holds the function and not a page, as widgets cannot be made
// during static initialisation.
SheetRegistration onboarding{{QStringLiteral("onboarding"),
                              QStringLiteral("onboarding: the three steps, Devanagari, a step value past the last"),
                              onboardingSheet}};

SheetRegistration settings{{QStringLiteral("settings"),
                            QStringLiteral("settings window: every tab, embedded, narrow, no sources"),
                            settingsSheet}};

} // namespace
} // namespace qsdev
