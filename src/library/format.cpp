#include "library/format.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace qs::Format {
namespace {

// Rounds half away from zero; 0 for what does not round to a whole 64-bit count.
qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18)
        return 0;
    return static_cast<qint64>(std::round(seconds));
}

icu::Locale icuLocale(const QLocale &locale) { return icu::Locale(locale.name().toLatin1().constData()); }

icu::TimeZone *icuZone(const QTimeZone &zone)
{
    const QByteArray id = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
}

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

UDate udate(const QDateTime &date) { return static_cast<UDate>(date.toMSecsSinceEpoch()); }

// Formats date with the locale's pattern for skeleton; empty text when ICU fails.
QString withSkeleton(const QDateTime &date, const char *skeleton, const QLocale &locale, const QTimeZone &zone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat formatter(pattern, loc, status);
    if (U_FAILURE(status))
        return {};
    formatter.adoptTimeZone(icuZone(zone));
    icu::UnicodeString out;
    formatter.format(udate(date), out);
    return toQString(out);
}

QString shortTime(const QDateTime &date, const QLocale &locale, const QTimeZone &zone)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale(locale)));
    if (!formatter)
        return date.toTimeZone(zone).time().toString(QStringLiteral("HH:mm"));
    formatter->adoptTimeZone(icuZone(zone));
    icu::UnicodeString out;
    formatter->format(udate(date), out);
    return toQString(out);
}

} // namespace

QString duration(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    const qint64 m = (s % 3600) / 60;
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", static_cast<long long>(m), static_cast<long long>(s % 60));
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(m),
                             static_cast<long long>(s % 60));
}

QString savings(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    const qint64 m = s / 60;
    const qint64 r = s % 60;
    if (s >= 60) {
        if (r == 0)
            return QString::number(m) + QStringLiteral(" min");
        return QString::number(m) + QStringLiteral(" min ") + QString::number(r) + QStringLiteral(" s");
    }
    return QString::number(s) + QStringLiteral(" s");
}

QString recordedDate(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    const QString time = shortTime(date, locale, zone);
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today, ") + time;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + time;
    return withSkeleton(date, "EEEdMMM", locale, zone) + QStringLiteral(", ") + time;
}

QString longDate(const QDateTime &date, const QLocale &locale, const QTimeZone &zone)
{
    return withSkeleton(date, "dMMMMy", locale, zone);
}

} // namespace qs::Format
