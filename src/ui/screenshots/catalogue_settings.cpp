#include "ui/screenshots/catalogue_areas.h"
#include "ui/screenshots/sample_context.h"

#include "ui/settings/onboarding_view.h"
#include "ui/settings/settings_view.h"

namespace qs {
namespace {

// Folder dialogs never open here: a screen is only looked at.
void noFolderDialog(QWidget *, const FolderRequest &, std::function<void(std::optional<QString>)>) {}

QWidget *onboarding(SampleContext &context)
{
    return new OnboardingView(context.model(), context.scheduler(), [] {}, noFolderDialog);
}

QWidget *settingsWindow(SampleContext &context)
{
    SettingsEnvironment environment;
    // The autostart entry is looked for in the context's own folder, never the user's.
    environment.launchAtLogin = LaunchAtLogin(context.temporaryPath(QStringLiteral("autostart/quillstead.desktop")));
    environment.folderChooser = noFolderDialog;
    environment.openURL = [](const QUrl &) {};
    return new SettingsView(context.model(), context.store(), context.scheduler(), SettingsPlacement::window,
                            std::move(environment));
}

} // namespace

// Onboarding ("01-onboarding-*") and the settings window ("07-settings-*").
ScreenBuilders settingsScreens()
{
    ScreenBuilders builders;
    for (const char *step : {"01-onboarding-1-welcome", "01-onboarding-2-permissions", "01-onboarding-3-setup"})
        builders.emplace(QString::fromLatin1(step), onboarding);
    for (const char *tab : {"07-settings-1-general", "07-settings-2-recording", "07-settings-3-captions",
                            "07-settings-4-account", "07-settings-5-ai", "07-settings-6-transcription",
                            "07-settings-7-about"})
        builders.emplace(QString::fromLatin1(tab), settingsWindow);
    return builders;
}

} // namespace qs
