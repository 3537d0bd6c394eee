/*
 * Builds the pane for the output folder, launch at login and text size, all within the
 * constructor. The switch and the slider each have two paths: a user's action goes through a
 * signal to the model, and a model change comes back through SettingsControls::watch, which sets
 * the control again. The steps are ordered so that the second path does not set off the first.
 * Handlers hold the model through a QPointer and do nothing once it is gone.
 */
#include "ui/settings/settings_general.h"

#include "app/app_model.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/text_label.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_group.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/setting_row.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace qs {

using T = SettingsPaneTexts;
namespace P = SettingsPresenter;

GeneralSettings::GeneralSettings(AppModel &model, const SettingsEnvironment &environment, QWidget *parent)
    : QWidget(parent),
      folder_(FolderPicker::forLibraryFolder(model, environment.folderChooser)),
      launch_(new InkSwitch(false, T::launchAtLogin)),
      slider_(new QSlider(Qt::Horizontal))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *files = new SettingsGroup(T::files);
    files->addRow(new SettingRow(T::outputFolder, T::outputFolderDetail, folder_));
    column->addWidget(files);

    // The switch shows whether the autostart entry is there, and a click acts on it.
    QPointer<AppModel> owner(&model);
    // Copied so that the click handler below does not depend on environment outliving this
    // constructor.
    const LaunchAtLogin launch = environment.launchAtLogin;
    // Must come before setChecked: for a live model it first brings the setting into line with the
    // entry on disk.
    launch.read(model);
    launch_->setChecked(model.launchAtLogin());
    // clicked is not emitted by setChecked, so the watcher below can move the switch without
    // calling apply again.
    connect(launch_, &QAbstractButton::clicked, launch_, [owner, launch](bool on) {
        if (owner)
            launch.apply(*owner, on);
    });
    SettingsControls::watch(launch_, model, {&AppModel::launchAtLoginChanged}, [this, owner] {
        if (owner)
            launch_->setChecked(owner->launchAtLogin());
    });

    slider_->setRange(0, P::kTextSizeSteps);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setFixedWidth(180);
    slider_->setAccessibleName(T::textSize);
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, Palette::accent());
    slider_->setPalette(tint);
    // Set before valueChanged is connected, so opening the pane never writes to the model. A scale
    // of 0.97 sits at position 2, and a write back would change it to 0.95.
    slider_->setValue(P::textSizePosition(model.typeScale()));
    connect(slider_, &QSlider::valueChanged, this, [owner](int position) {
        if (owner)
            owner->setTypeScale(P::typeScaleAt(position));
    });
    auto *sizeControl = new QWidget;
    auto *sizeRow = new QHBoxLayout(sizeControl);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(8);
    sizeRow->addWidget(new TextLabel(T::smallA, TypeStyle::caption, ColorToken::muted), 0, Qt::AlignVCenter);
    sizeRow->addWidget(slider_, 0, Qt::AlignVCenter);
    sizeRow->addWidget(new TextLabel(T::smallA, TypeStyle::h3, ColorToken::ink), 0, Qt::AlignVCenter);
    textSize_ = new SettingRow(T::textSize, P::textSizeDetail(model.typeScale()), sizeControl);
    // Registered after textSize_ is assigned, because the handler uses that row and the field has
    // no initial value.
    SettingsControls::watch(this, model, {&AppModel::typeScaleChanged}, [this, owner] {
        if (!owner)
            return;
        textSize_->detailLabel()->setText(P::textSizeDetail(owner->typeScale()));
        // During a drag the handle stays under the user's pointer. Otherwise signals are blocked
        // while it moves, so a scale between two positions is not rounded and written back.
        if (!slider_->isSliderDown()) {
            const QSignalBlocker quiet(slider_);
            slider_->setValue(P::textSizePosition(owner->typeScale()));
        }
    });

    auto *app = new SettingsGroup(T::app);
    app->addRow(new SettingRow(T::launchAtLogin, T::launchAtLoginDetail, launch_));
    app->addRow(textSize_);
    column->addWidget(app);
    column->addWidget(new PrivacyNote(T::generalPrivacy));
    column->addStretch(1);
}

} // namespace qs
