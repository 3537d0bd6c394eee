/*
 * Paints the word "Settings", muted and centred, over the widget's area; the constructor uses
 * nothing but the parent and keeps no state of its own.
 */
#include "ui/library/settings_view_stand_in.h"

#include "design/color_token.h"
#include "design/type_style.h"

#include <QPainter>

namespace qs {

SettingsViewStandIn::SettingsViewStandIn(AppModel &, LectureStore &, Scheduler &, bool, QWidget *parent) : QWidget(parent)
{
}

void SettingsViewStandIn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(textStyle(TypeStyle::h3, typeScale(this)));
    painter.setPen(Palette::muted());
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Settings"));
}

} // namespace qs
