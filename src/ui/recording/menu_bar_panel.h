#pragma once

#include "ui/kit/refresh_gate.h"
#include "ui/recording/panel_presenter.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qs {

class AppModel;
class Chip;
class InkTextField;
class KeyboardShortcutHint;
class LevelMeterView;
class MicrophoneMenu;
class RecordButton;
class SecondaryButton;
class SourcePicker;
class TabularLabel;
class TextLabel;

// The panel that starts, pauses and stops a recording: status chip, the
// permission and disk cards, the record block, the source, microphone and
// title fields, and links to the library and the settings. It tells the app
// model when its window opens and closes, and keeps no state but the source
// list's folding.
class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    MenuBarPanel(AppModel &model, std::function<void()> openLibrary, std::function<void()> openSettings,
                 QWidget *parent = nullptr);

    Chip *chip() const { return chip_; }
    QWidget *permissionCard() const { return permissionCard_; }
    SecondaryButton *permissionButton() const { return permissionButton_; }
    RecordButton *recordButton() const { return recordButton_; }
    TabularLabel *timeLabel() const { return time_; }
    SecondaryButton *pauseButton() const { return pause_; }
    TextLabel *blockText() const { return blockText_; }
    KeyboardShortcutHint *shortcutHint() const { return hint_; }
    QWidget *diskCard() const { return diskCard_; }
    TextLabel *diskText() const { return diskText_; }
    QWidget *fields() const { return fields_; }
    SourcePicker *sourcePicker() const { return sourcePicker_; }
    MicrophoneMenu *microphoneMenu() const { return microphoneMenu_; }
    LevelMeterView *meter() const { return meter_; }
    InkTextField *titleField() const { return title_; }
    QAbstractButton *libraryLink() const { return library_; }
    QAbstractButton *settingsLink() const { return settings_; }
    RefreshGate *gate() const { return gate_; }
    // The height of the content at the fixed width.
    int contentHeight() const;

protected:
    // As its own window the panel takes the height of its content, also when
    // the source list unfolds or folds.
    bool event(QEvent *event) override;

private:
    void refresh();
    void refreshTitle();

    AppModel &model_;
    Chip *chip_;
    QWidget *permissionCard_;
    SecondaryButton *permissionButton_;
    RecordButton *recordButton_;
    TabularLabel *time_;
    QWidget *pauseRow_;
    SecondaryButton *pause_;
    TextLabel *blockText_;
    KeyboardShortcutHint *hint_;
    QWidget *diskCard_;
    TextLabel *diskText_;
    QWidget *fields_;
    SourcePicker *sourcePicker_;
    MicrophoneMenu *microphoneMenu_;
    LevelMeterView *meter_;
    InkTextField *title_;
    QAbstractButton *library_;
    QAbstractButton *settings_;
    RefreshGate *gate_;
    Presented<PanelChip> presentedChip_;
    Presented<PanelRecordButton> presentedButton_;
    Presented<PanelRecordBlock> presentedBlock_;
    Presented<std::optional<QString>> presentedPermission_;
    Presented<std::optional<QString>> presentedDisk_;
    Presented<bool> presentedFields_;
};

} // namespace qs
