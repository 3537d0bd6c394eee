/*
 * Puts one small muted line in the centre of the notes tab; the model, store, scheduler and id go
 * unused, so the text stays the same.
 */
#include "ui/lecture/sample_notes_stand_in.h"

#include "design/color_token.h"
#include "ui/kit/text_label.h"

#include <QVBoxLayout>

namespace qs {

SampleNotesTabStandIn::SampleNotesTabStandIn(AppModel &, LectureStore &, Scheduler &, const QString &, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(new TextLabel(QStringLiteral("The notes tab comes here."), TypeStyle::small, ColorToken::muted, this),
                      0, Qt::AlignCenter);
}

} // namespace qs
