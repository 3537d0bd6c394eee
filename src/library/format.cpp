/*
 * Turns seconds and dates into short display texts. Seconds are rounded once to a whole count and
 * then split, so the parts cannot disagree. Dates go through ICU formatters, which are built for a
 * locale, zone and pattern and kept per thread. The recorded date compares calendar days in the
 * given zone and joins a day text to the short time.
 */
#include "library/format.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace qs::Format {
namespace {

// Rounds half away from zero; 0 for what does not round to a whole 64-bit count.
qint64 wholeSeconds(double seconds)
{
    // The upper limit lies just below the largest qint64, about 9.22e18, so the cast below cannot
    // overflow. NaN fails the isfinite test.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18)
        return 0;
    return static_cast<qint64>(std::round(seconds));
}

icu::Locale icuLocale(const QLocale &locale) { return icu::Locale(locale.name().toLatin1().constData()); }

// The caller owns the result; both callers hand it straight to adoptTimeZone, which takes it over.
icu::TimeZone *icuZone(const QTimeZone &zone)
{
    const QByteArray id = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
}

QString toQString(const icu::UnicodeString &s)
{
    // The length is passed along because ICU's buffer need not end in a zero. QString makes its
    // own copy.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

UDate udate(const QDateTime &date) { return static_cast<UDate>(date.toMSecsSinceEpoch()); }

// ICU's formatters are slow to make (a pattern generator loads the locale's
// data), so each thread keeps the ones it made, by locale, zone and pattern.
using FormatterKey = std::tuple<QString, QByteArray, QByteArray>;

// The cache owns the formatter. Use the pointer before the next call on the same thread, which may
// empty the cache and delete it.
icu::DateFormat *cachedFormatter(const FormatterKey &key, const std::function<icu::DateFormat *()> &make)
{
    thread_local std::map<FormatterKey, std::unique_ptr<icu::DateFormat>> formatters;
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        // The whole cache is dropped rather than single entries, so it holds at most 65
        // formatters.
        if (formatters.size() > 64)
            formatters.clear();
        // A null from make is stored too, so a failed key gives null again without another try
        // until the cache is cleared.
        found = formatters.emplace(key, std::unique_ptr<icu::DateFormat>(make())).first;
    }
    return found->second.get();
}

// Formats date with the locale's pattern for skeleton; empty text when ICU fails.
QString withSkeleton(const QDateTime &date, const char *skeleton, const QLocale &locale, const QTimeZone &zone)
{
    icu::DateFormat *formatter = cachedFormatter({locale.name(), zone.id(), skeleton}, [&]() -> icu::DateFormat * {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale loc = icuLocale(locale);
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(loc, status));
        if (U_FAILURE(status) || !generator)
            return nullptr;
        // The skeleton only names the wanted fields; the locale's data decides their order and
        // punctuation.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status))
            return nullptr;
        auto made = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
        if (U_FAILURE(status))
            return nullptr;
        made->adoptTimeZone(icuZone(zone));
        return made.release();
    });
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(udate(date), out);
    return toQString(out);
}

QString shortTime(const QDateTime &date, const QLocale &locale, const QTimeZone &zone)
{
    icu::DateFormat *formatter = cachedFormatter({locale.name(), zone.id(), QByteArray()}, [&]() -> icu::DateFormat * {
        icu::DateFormat *made = icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale(locale));
        if (made)
            made->adoptTimeZone(icuZone(zone));
        return made;
    });
    // Without an ICU formatter the time is still shown, in a fixed 24-hour form, whereas
    // withSkeleton gives empty text.
    if (!formatter)
        return date.toTimeZone(zone).time().toString(QStringLiteral("HH:mm"));
    icu::UnicodeString out;
    formatter->format(udate(date), out);
    return toQString(out);
}

} // namespace

QString duration(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    // Minutes within the hour: 3725 seconds leave 125 after the hour, so 2 minutes, and the text
    // is "1:02:05".
    const qint64 m = (s % 3600) / 60;
    // Tests the rounded count, so 3599.5 already reads "1:00:00".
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
    // There is no hour part: 3600 seconds read "60 min". 59.6 rounds to 60 and reads "1 min".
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
    // Both dates are moved to the same zone before their days are compared. A recording from 23:50
    // is "Yesterday" at 00:10, though only 20 minutes have passed.
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today, ") + time;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + time;
    // Dates after today also come here, as they match neither day above.
    return withSkeleton(date, "EEEdMMM", locale, zone) + QStringLiteral(", ") + time;
}

QString longDate(const QDateTime &date, const QLocale &locale, const QTimeZone &zone)
{
    return withSkeleton(date, "dMMMMy", locale, zone);
}

} // namespace qs::Format
