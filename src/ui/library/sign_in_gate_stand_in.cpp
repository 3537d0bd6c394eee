/*
 * Draws the words "Sign in" in the muted colour, centred in the widget at its own type scale; the
 * constructor keeps neither of its two references.
 */
#include "ui/library/sign_in_gate_stand_in.h"

#include "design/color_token.h"
#include "design/type_style.h"

#include <QPainter>

namespace qs {

SignInGateStandIn::SignInGateStandIn(AppModel &, Scheduler &, QWidget *parent) : QWidget(parent)
{
}

void SignInGateStandIn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(textStyle(TypeStyle::h3, typeScale(this)));
    painter.setPen(Palette::muted());
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sign in"));
}

} // namespace qs
