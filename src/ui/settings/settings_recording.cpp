/*
 * Builds the recording pane and keeps its display and microphone menus in line with the model.
 * Choosing an item only tells the model; the model's change signals then run refreshMenus, which
 * sets the titles and rebuilds both menus. Showing the pane starts a task that refreshes the
 * sources, and hiding or destroying the pane cancels it.
 */
#include "ui/settings/settings_recording.h"

#include "app/app_model.h"
#include "app/task_handle.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/segmented_pills.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_group.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/pill_menu.h"
#include "ui/views/setting_row.h"
#include "ui/views/shortcut_field.h"

#include <QMenu>
#include <QVBoxLayout>

namespace qs {

using T = SettingsPaneTexts;

namespace {
// Names come from the desktop and the sound server: an "&" is a letter, not a mnemonic.
QString itemText(const QString &name)
{
    // "R&D Mic" becomes "R&&D Mic", which a menu shows with one "&". The copy is needed because
    // replace changes the string in place.
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace
using SettingsControls::boundSwitch;

// Members are initialised in the order the class declares them, whatever the order here. Each
// QMenu must stay declared before the PillMenu that takes it, or the PillMenu would get an unset
// pointer.
RecordingSettings::RecordingSettings(AppModel &model, QWidget *parent)
    : QWidget(parent),
      model_(model),
      shortcut_(new ShortcutField(model)),
      countdown_(boundSwitch(model, T::countdown, &AppModel::countdownEnabled, &AppModel::setCountdownEnabled,
                             &AppModel::countdownEnabledChanged)),
      displayItems_(new QMenu(this)),
      display_(new PillMenu(T::noScreen, Symbol::display, false, displayItems_)),
      microphoneItems_(new QMenu(this)),
      microphone_(new PillMenu(T::noMicrophone, Symbol::mic, false, microphoneItems_)),
      webcam_(boundSwitch(model, T::webcam, &AppModel::webcamEnabled, &AppModel::setWebcamEnabled,
                          &AppModel::webcamEnabledChanged)),
      speedUp_(SettingsControls::boundPills(model, SettingsPresenter::speedUpOptions(), &AppModel::speedUpFactor,
                                            &AppModel::setSpeedUpFactor, &AppModel::speedUpFactorChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *startStop = new SettingsGroup(T::startAndStop);
    startStop->addRow(new SettingRow(T::recordShortcut, T::recordShortcutDetail, shortcut_));
    startStop->addRow(new SettingRow(T::countdown, T::countdownDetail, countdown_));
    column->addWidget(startStop);

    auto *sources = new SettingsGroup(T::sources);
    sources->addRow(new SettingRow(T::defaultDisplay, std::nullopt, display_));
    sources->addRow(new SettingRow(T::microphone, std::nullopt, microphone_));
    sources->addRow(new SettingRow(T::webcam, T::webcamDetail, webcam_));
    column->addWidget(sources);

    auto *smartEdit = new SettingsGroup(T::smartEdit);
    smartEdit->addRow(new SettingRow(T::speedUp, T::speedUpDetail, speedUp_));
    column->addWidget(smartEdit);
    column->addStretch(1);

    SettingsControls::watch(this, model,
                            {&AppModel::sourcesChanged, &AppModel::selectedSourceIDChanged,
                             &AppModel::microphonesChanged, &AppModel::selectedMicIDChanged},
                            [this] { refreshMenus(); });
    // The menus start empty under placeholder titles, so they are filled once here without waiting
    // for a signal.
    refreshMenus();
}

RecordingSettings::~RecordingSettings()
{
    // The handle is shared, so dropping this pointer need not end the task. It is null when the
    // pane was never shown.
    if (refresh_)
        refresh_->cancel();
}

void RecordingSettings::refreshMenus()
{
    // model_ is used directly during this call, but the menu actions run later, so they capture
    // this guarded pointer.
    QPointer<AppModel> owner(&model_);
    const std::optional<CaptureSourceInfo> source = model_.currentSource();
    display_->setTitle(source ? source->name : T::noScreen);
    // Deletes the old actions together with their connections, so repeated refreshes do not pile
    // up items.
    displayItems_->clear();
    for (const CaptureSourceInfo &item : model_.sources()) {
        // The action keeps its own copy of the id, as item is gone when the loop moves on.
        const QString id = item.id;
        displayItems_->addAction(itemText(item.name), this, [owner, id] {
            if (owner)
                owner->setSelectedSourceID(id);
        });
    }

    const std::optional<MicrophoneInfo> microphone = model_.currentMicrophone();
    microphone_->setTitle(microphone ? microphone->name : T::noMicrophone);
    microphoneItems_->clear();
    for (const MicrophoneInfo &item : model_.microphones()) {
        const QString id = item.id;
        microphoneItems_->addAction(itemText(item.name), this, [owner, id] {
            // The panel's meter follows the choice while it runs.
            if (owner)
                owner->chooseMicrophone(id);
        });
    }
    // The new titles may be wider or narrower, so the layout is told to ask for the sizes again.
    display_->updateGeometry();
    microphone_->updateGeometry();
}

void RecordingSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A refresh that has not finished is kept, rather than a second one started beside it.
    if (refresh_ && !refresh_->isFinished())
        return;
    QPointer<AppModel> owner(&model_);
    // The task captures the guarded model and not the pane, so it holds no pointer to a widget
    // that may be destroyed while it waits.
    refresh_ = TaskHandle::start([owner](TaskHandle &) -> QCoro::Task<void> {
        if (owner)
            co_await owner->refreshSources();
    });
}

void RecordingSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The handle is kept after the cancel, so refreshTask() still returns it and the next
    // showEvent can ask whether it has finished.
    if (refresh_)
        refresh_->cancel();
}

} // namespace qs
