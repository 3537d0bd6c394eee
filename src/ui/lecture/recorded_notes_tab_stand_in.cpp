/*
 * Fills the tab with a fixed heading and one muted line above a stretch that pins both to the top;
 * the constructor ignores the model, store, scheduler, lecture ID and callback, so nothing here
 * ever updates.
 */
#include "ui/lecture/recorded_notes_tab_stand_in.h"

#include "ui/kit/text_label.h"

#include <QVBoxLayout>

namespace qs {

RecordedNotesTabStandIn::RecordedNotesTabStandIn(AppModel &, LectureStore &, Scheduler &, QString,
                                                 std::function<void(double)>, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new TextLabel(QStringLiteral("Notes"), TypeStyle::h3, ColorToken::ink));
    column->addWidget(new TextLabel(QStringLiteral("The notes of this class show here."), TypeStyle::body,
                                    ColorToken::muted));
    column->addStretch(1);
}

} // namespace qs
