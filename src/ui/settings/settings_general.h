#pragma once

#include "ui/settings/settings_environment.h"

#include <QWidget>

class QSlider;

namespace qs {

class AppModel;
class FolderPicker;
class InkSwitch;
class SettingRow;

// The general pane: output folder, launch at login, text size, privacy note.
class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    GeneralSettings(AppModel &model, const SettingsEnvironment &environment, QWidget *parent = nullptr);

    FolderPicker *folderPicker() const { return folder_; }
    InkSwitch *launchSwitch() const { return launch_; }
    QSlider *textSizeSlider() const { return slider_; }
    SettingRow *textSizeRow() const { return textSize_; }

private:
    FolderPicker *folder_;
    InkSwitch *launch_;
    QSlider *slider_;
    SettingRow *textSize_;
};

} // namespace qs
