#pragma once

#include "app/app_types.h"
#include "ui/settings/settings_environment.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QHBoxLayout;

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;
class SettingsTabBar;
class TextLabel;

// Where the settings are shown: the whole settings window, or inside the
// main window, which adds the "Settings" title and a deeper top margin.
enum class SettingsPlacement { window, embedded };

// The settings: a header with the tab bar over a scrolling area with the pane
// of AppModel::settingsTab, at most 760 wide on the left. The tab lives in the
// model, so every settings view shows the same one; a new tab destroys the
// old pane and builds its own.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaneWidth = 760;

    SettingsView(AppModel &model, LectureStore &store, Scheduler &scheduler, SettingsPlacement placement,
                 SettingsEnvironment environment = {}, QWidget *parent = nullptr);

    SettingsPlacement placement() const { return placement_; }
    SettingsTabBar *tabBar() const { return tabBar_; }
    TextLabel *title() const { return title_; } // none in the settings window
    QScrollArea *paneArea() const { return area_; }
    QWidget *pane() const { return pane_; }
    SettingsTab paneTab() const { return paneTab_; }

    // The pane of a tab, as the view builds it.
    static QWidget *makePane(SettingsTab tab, AppModel &model, LectureStore &store, Scheduler &scheduler,
                             const SettingsEnvironment &environment);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showTab(SettingsTab tab);

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    SettingsPlacement placement_;
    SettingsEnvironment environment_;
    TextLabel *title_ = nullptr;
    SettingsTabBar *tabBar_;
    QScrollArea *area_;
    QHBoxLayout *paneRow_ = nullptr;
    QPointer<QWidget> pane_;
    SettingsTab paneTab_ = SettingsTab::general;
};

// Lays a view out again after the model's text size changes, so every label
// takes its new size.
void followTypeScale(QWidget *view, AppModel &model);

} // namespace qs
