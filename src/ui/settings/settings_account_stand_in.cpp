/*
 * Shows a group titled "Account" with one muted line, kept at the top by a stretch; the model,
 * store and scheduler parameters are unnamed because the constructor uses none of them.
 */
#include "ui/settings/settings_account_stand_in.h"

#include "ui/kit/text_label.h"
#include "ui/settings/settings_group.h"

#include <QVBoxLayout>

namespace qs {

AccountPanelStandIn::AccountPanelStandIn(AppModel &, LectureStore &, Scheduler &, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *group = new SettingsGroup(QStringLiteral("Account"));
    auto *text = new TextLabel(QStringLiteral("The account pane comes here."), TypeStyle::body, ColorToken::muted);
    text->setContentsMargins(0, 12, 0, 12);
    group->addWidget(text);
    column->addWidget(group);
    column->addStretch(1);
}

} // namespace qs
