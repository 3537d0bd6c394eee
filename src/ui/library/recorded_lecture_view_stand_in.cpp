/*
 * Paints one muted, centred line of text over the widget's area, keeping the lecture id it was
 * given and ignoring the model, store and scheduler that its constructor accepts.
 */
#include "ui/library/recorded_lecture_view_stand_in.h"

#include "design/color_token.h"
#include "design/type_style.h"

#include <QPainter>

namespace qs {

RecordedLectureViewStandIn::RecordedLectureViewStandIn(AppModel &, LectureStore &, Scheduler &, QString lectureID, QWidget *parent)
    : QWidget(parent), lectureID_(std::move(lectureID))
{
}

void RecordedLectureViewStandIn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(textStyle(TypeStyle::h3, typeScale(this)));
    painter.setPen(Palette::muted());
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("The recorded class view"));
}

} // namespace qs
