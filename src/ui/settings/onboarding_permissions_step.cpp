#include "ui/settings/onboarding_permissions_step.h"

#include "app/app_model.h"
#include "ui/kit/text_label.h"
#include "ui/settings/onboarding_texts.h"
#include "ui/views/permission_list.h"

#include <QVBoxLayout>

namespace qs {

using T = OnboardingTexts;

PermissionsStep::PermissionsStep(AppModel &model, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), list_(new PermissionList(model, scheduler))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(48, 32, 48, 32);
    column->setSpacing(16);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    heading->setContentsMargins(0, 0, 0, 8);
    auto *title = new TextLabel(T::permissionsTitle, TypeStyle::h2, ColorToken::ink);
    title->setHeading(true);
    heading->addWidget(title);
    heading->addWidget(new TextLabel(T::permissionsIntro, TypeStyle::body, ColorToken::muted));
    column->addLayout(heading);
    column->addWidget(list_);
    if (model.isLive()) {
        note_ = new TextLabel(T::relaunchNote, TypeStyle::small, ColorToken::muted);
        column->addWidget(note_);
    }
    column->addStretch(1);
}

} // namespace qs
