#pragma once

#include <QWidget>

#include <memory>

class QMenu;

namespace qs {

class AppModel;
class InkSwitch;
class PillMenu;
class SegmentedPills;
class ShortcutField;
class TaskHandle;

// The recording pane: shortcut, countdown, display and microphone, webcam,
// speed-up of silent writing. Each time it comes on screen it asks the model
// to list the sources again; once hidden it waits for nothing.
class RecordingSettings : public QWidget {
    Q_OBJECT
public:
    explicit RecordingSettings(AppModel &model, QWidget *parent = nullptr);
    ~RecordingSettings() override;

    ShortcutField *shortcutField() const { return shortcut_; }
    InkSwitch *countdownSwitch() const { return countdown_; }
    PillMenu *displayMenu() const { return display_; }
    PillMenu *microphoneMenu() const { return microphone_; }
    InkSwitch *webcamSwitch() const { return webcam_; }
    SegmentedPills *speedUpPills() const { return speedUp_; }
    // The refresh started when the pane was last shown; none before.
    const std::shared_ptr<TaskHandle> &refreshTask() const { return refresh_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshMenus();

    AppModel &model_;
    ShortcutField *shortcut_;
    InkSwitch *countdown_;
    QMenu *displayItems_;
    PillMenu *display_;
    QMenu *microphoneItems_;
    PillMenu *microphone_;
    InkSwitch *webcam_;
    SegmentedPills *speedUp_;
    std::shared_ptr<TaskHandle> refresh_;
};

} // namespace qs
