#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace qs {

// The short texts every screen shows for seconds and dates.
namespace Format {

// "%d:%02d" under an hour, "%d:%02d:%02d" from an hour; seconds rounded half away
// from zero. A negative, non-finite or out-of-range number counts as 0.
QString duration(double seconds);

// "45 s", "1 min", "1 min 30 s"; the same rounding and the same 0 for bad numbers.
QString savings(double seconds);

// "Today, " or "Yesterday, " and the short time, else the abbreviated weekday, day
// and month in the locale's order, ", " and the short time. Days begin where zone says.
QString recordedDate(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime(),
                     const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());

// The day, the full month name and the year in the locale's order.
QString longDate(const QDateTime &date, const QLocale &locale = QLocale(),
                 const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace Format

} // namespace qs
