/*
 * Shows a single muted line centred in an otherwise empty widget; it takes the same constructor
 * arguments as ReelsTab but ignores all except the parent.
 */
#include "ui/lecture/sample_reels_stand_in.h"

#include "design/color_token.h"
#include "ui/kit/text_label.h"

#include <QVBoxLayout>

namespace qs {

ReelsTabStandIn::ReelsTabStandIn(AppModel &, LectureStore &, Scheduler &, const QString &, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(new TextLabel(QStringLiteral("The reels tab comes here."), TypeStyle::small, ColorToken::muted, this),
                      0, Qt::AlignCenter);
}

} // namespace qs
