#pragma once

#include "ui/views/folder_picker.h"

#include <QWidget>

namespace qs {

class AppModel;
class ScriptToggle;
class ShortcutField;

// The last step: caption script, library folder and record shortcut, the
// same settings the settings window shows.
class SetupStep : public QWidget {
    Q_OBJECT
public:
    SetupStep(AppModel &model, FolderChooser chooser = {}, QWidget *parent = nullptr);

    ScriptToggle *scriptToggle() const { return script_; }
    FolderPicker *folderPicker() const { return folder_; }
    ShortcutField *shortcutField() const { return shortcut_; }

private:
    ScriptToggle *script_;
    FolderPicker *folder_;
    ShortcutField *shortcut_;
};

} // namespace qs
