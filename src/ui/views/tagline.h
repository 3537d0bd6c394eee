#pragma once

#include <QString>

namespace qs {

// The product's tagline: two short sentences, the second drawn on the
// highlight colour wherever the tagline is shown.
namespace Tagline {
inline const QString first = QStringLiteral("Teach once.");
inline const QString second = QStringLiteral("Get notes and reels.");
// Both sentences as one line, for screen readers.
inline QString spoken() { return first + QLatin1Char(' ') + second; }
} // namespace Tagline

} // namespace qs
