/*
 * Fills the reels tab with a fixed heading and one muted line, kept at the top by a trailing
 * stretch; the model, store, scheduler and id go unused, so nothing changes after construction.
 */
#include "ui/lecture/recorded_reels_tab_stand_in.h"

#include "ui/kit/text_label.h"

#include <QVBoxLayout>

namespace qs {

RecordedReelsTabStandIn::RecordedReelsTabStandIn(AppModel &, LectureStore &, Scheduler &, QString, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new TextLabel(QStringLiteral("Reels"), TypeStyle::h3, ColorToken::ink));
    column->addWidget(new TextLabel(QStringLiteral("The reels of this class show here."), TypeStyle::body,
                                    ColorToken::muted));
    column->addStretch(1);
}

} // namespace qs
