/*
 * Shows one switch for the model's basicNotesOnly setting above a privacy note. The binding runs
 * both ways inside SettingsControls, so the pane has no slots or state of its own.
 */
#include "ui/settings/settings_ai.h"

#include "app/app_model.h"
#include "ui/kit/ink_switch.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_group.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/setting_row.h"

#include <QVBoxLayout>

namespace qs {

using T = SettingsPaneTexts;

AISettings::AISettings(AppModel &model, QWidget *parent)
    : QWidget(parent),
      basicNotes_(SettingsControls::boundSwitch(model, T::basicNotes, &AppModel::basicNotesOnly,
                                                &AppModel::setBasicNotesOnly, &AppModel::basicNotesOnlyChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *group = new SettingsGroup;
    group->addRow(new SettingRow(T::basicNotes, T::basicNotesDetail, basicNotes_));
    column->addWidget(group);
    column->addWidget(new PrivacyNote(T::aiPrivacy));
    column->addStretch(1);
}

} // namespace qs
