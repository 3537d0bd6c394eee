#pragma once

#include <QString>

namespace qs {

// Spaces and tabs off both ends; line breaks and other white space stay.
QString trimSpacesAndTabs(const QString &text);

} // namespace qs
