#pragma once

#include <QString>

namespace qs::TaglineText {

// The product's tagline: two short sentences, the second the marked one.
// Every screen that shows the tagline takes it from here.
inline const QString first = QStringLiteral("Teach once.");
inline const QString second = QStringLiteral("Get notes and reels.");

// Both sentences as one text.
inline QString both()
{
    return first + QLatin1Char(' ') + second;
}

} // namespace qs::TaglineText
