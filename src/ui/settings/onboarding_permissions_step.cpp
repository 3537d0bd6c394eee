/*
 * Fills the permissions step: the shared heading column, the list of permissions and, for a live
 * model, a note below it.
 */
#include "ui/settings/onboarding_permissions_step.h"

#include "app/app_model.h"
#include "ui/kit/text_label.h"
#include "ui/settings/onboarding_step_column.h"
#include "ui/settings/onboarding_texts.h"
#include "ui/views/permission_list.h"

#include <QVBoxLayout>

namespace qs {

using T = OnboardingTexts;

PermissionsStep::PermissionsStep(AppModel &model, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), list_(new PermissionList(model, scheduler))
{
    QVBoxLayout *column = makeStepColumn(this, T::permissionsTitle, T::permissionsIntro);
    column->addWidget(list_);
    // Decided once, at construction. Otherwise note_ stays null, so users of relaunchNote must
    // check it.
    if (model.isLive()) {
        note_ = new TextLabel(T::relaunchNote, TypeStyle::small, ColorToken::muted);
        column->addWidget(note_);
    }
    column->addStretch(1);
}

} // namespace qs
