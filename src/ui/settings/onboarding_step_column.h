#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace qs {

// Lays out an onboarding step as a column: its title as a heading over the
// intro, then whatever the step adds to the returned layout.
QVBoxLayout *makeStepColumn(QWidget *step, const QString &title, const QString &intro);

} // namespace qs
