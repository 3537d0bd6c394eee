/*
 * Works out the name this computer goes by, and cuts text to a number of visible characters. The
 * pretty name is read from the machine info file and unquoted; failing that the host name is used,
 * then a fixed word.
 */
#include "accounts/device_name.h"

#include <QFile>
#include <QSysInfo>
#include <QTextBoundaryFinder>

namespace qs {

namespace {

// One value of an environment-style file: unquoted, "double" or 'single' quoted,
// with backslash escapes outside single quotes.
QString unquote(const QString &raw)
{
    QString result;
    // Null outside quotes, else the quote character that is open. Quotes may start and end inside
    // a value, as in a shell: a"b c"d gives ab cd.
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (c == QLatin1Char('\\') && quote != QLatin1Char('\'') && i + 1 < raw.size()) {
            // The next character is taken literally, so an escaped quote does not close the value.
            // A lone backslash at the end is kept.
            result += raw.at(++i);
        } else if (quote.isNull() && c == QLatin1Char('#') && (i == 0 || raw.at(i - 1).isSpace())) {
            // A comment starts only at the beginning or after a space: Lab#2 stays whole, while
            // Lab #2 gives Lab.
            break;
        } else {
            result += c;
        }
    }
    return quote.isNull() ? result.trimmed() : result;
}

} // namespace

std::optional<QString> prettyHostname(const QByteArray &machineInfo)
{
    std::optional<QString> found;
    const QStringList lines = QString::fromUtf8(machineInfo).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // The last assignment wins, even when it is empty and an earlier one was not.
        if (trimmed.startsWith(QLatin1String("PRETTY_HOSTNAME=")))
            found = unquote(trimmed.mid(int(sizeof("PRETTY_HOSTNAME=")) - 1));
    }
    if (!found || found->trimmed().isEmpty())
        return std::nullopt;
    return found;
}

QString deviceNameFrom(const std::optional<QString> &pretty, const QString &hostName)
{
    if (pretty && !pretty->trimmed().isEmpty())
        return *pretty;
    if (!hostName.trimmed().isEmpty())
        return hostName;
    return QStringLiteral("computer");
}

QString systemDeviceName()
{
    std::optional<QString> pretty;
    QFile file(QStringLiteral("/etc/machine-info"));
    if (file.open(QIODevice::ReadOnly))
        pretty = prettyHostname(file.read(64 * 1024));
    return deviceNameFrom(pretty, QSysInfo::machineHostName());
}

QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    while (taken < count) {
        // A negative result means the text ran out first, so it is returned whole. Counting
        // graphemes keeps an "e" and its combining accent together: a count of 1 keeps both code
        // units.
        if (finder.toNextBoundary() < 0)
            return text;
        ++taken;
    }
    return text.left(finder.position());
}

} // namespace qs
