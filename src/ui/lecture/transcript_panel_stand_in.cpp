/*
 * Shows a title and the playback's time, read once at construction and then again from each
 * timeChanged signal.
 */
#include "ui/lecture/transcript_panel_stand_in.h"

#include "library/format.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/playback.h"

#include <QVBoxLayout>

namespace qs {

TranscriptPanelStandIn::TranscriptPanelStandIn(AppModel &, LectureStore &, Scheduler &, QString, Playback &playback,
                                               QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new TextLabel(QStringLiteral("Transcript"), TypeStyle::h3, ColorToken::ink));
    auto *time = new TextLabel(Format::duration(playback.time()), TypeStyle::body, ColorToken::muted);
    column->addWidget(time);
    column->addStretch(1);
    // The label is the connection's context, so the connection ends with it and the lambda cannot
    // use a deleted label.
    connect(&playback, &Playback::timeChanged, time, [time](double t) { time->setText(Format::duration(t)); });
}

} // namespace qs
