#pragma once

#include "ui/settings/settings_launch_at_login.h"
#include "ui/views/folder_picker.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace qs {

// What the settings reach outside the app model; tests replace each part.
struct SettingsEnvironment {
    LaunchAtLogin launchAtLogin;
    FolderChooser folderChooser;                // none: the standard folder dialog
    std::function<QList<QUrl>()> licenceURLs;   // none: the design bundle's licence files
    std::function<void(const QUrl &)> openURL;  // none: the desktop's default application
};

} // namespace qs
