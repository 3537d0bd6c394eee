/*
 * Gives the onboarding steps a common frame and returns the layout for the caller to fill.
 */
#include "ui/settings/onboarding_step_column.h"

#include "ui/kit/text_label.h"

#include <QVBoxLayout>

namespace qs {

QVBoxLayout *makeStepColumn(QWidget *step, const QString &title, const QString &intro)
{
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(48, 32, 48, 32);
    column->setSpacing(16);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    // The 8 below adds to the column's spacing of 16, so the step's content starts 24 under the
    // intro.
    heading->setContentsMargins(0, 0, 0, 8);
    auto *titleLabel = new TextLabel(title, TypeStyle::h2, ColorToken::ink);
    titleLabel->setHeading(true);
    heading->addWidget(titleLabel);
    heading->addWidget(new TextLabel(intro, TypeStyle::body, ColorToken::muted));
    column->addLayout(heading);
    return column;
}

} // namespace qs
