/*
 * Builds the last onboarding step from three controls, each in a row of one box with dividers
 * between them. The controls work on the model directly, so the step has no save of its own.
 */
#include "ui/settings/onboarding_setup_step.h"

#include "app/app_model.h"
#include "ui/settings/onboarding_step_column.h"
#include "ui/settings/onboarding_texts.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_ink_box.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"
#include "ui/views/shortcut_field.h"

#include <QVBoxLayout>

namespace qs {

using T = OnboardingTexts;

SetupStep::SetupStep(AppModel &model, FolderChooser chooser, QWidget *parent)
    : QWidget(parent),
      folder_(FolderPicker::forLibraryFolder(model, std::move(chooser))),
      shortcut_(new ShortcutField(model))
{
    // The toggle's callbacks hold a guarded pointer: if the model is gone, reading falls back to
    // hinglish and writing does nothing.
    QPointer<AppModel> owner(&model);
    script_ = new ScriptToggle([owner] { return owner ? owner->defaultScript() : CaptionScript::hinglish; },
                               [owner](const CaptionScript &script) {
                                   if (owner)
                                       owner->setDefaultScript(script);
                               });
    // Keeps the toggle right when the default script is changed elsewhere. It comes after script_
    // is assigned, since the callback uses that pointer.
    SettingsControls::watch(script_, model, {&AppModel::defaultScriptChanged}, [this] { script_->refresh(); });

    QVBoxLayout *column = makeStepColumn(this, T::setupTitle, T::setupIntro);

    auto *box = new InkBox(InkBox::standard(), QMargins(16, 4, 16, 4));
    box->column()->addWidget(new SettingRow(T::captionScript, T::captionScriptDetail, script_));
    box->column()->addWidget(new RowDivider);
    box->column()->addWidget(new SettingRow(T::saveTo, T::saveToDetail, folder_));
    box->column()->addWidget(new RowDivider);
    box->column()->addWidget(new SettingRow(T::shortcut, T::shortcutDetail, shortcut_));
    column->addWidget(box);
    column->addStretch(1);
}

} // namespace qs
