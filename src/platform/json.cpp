/*
 * Builds, encodes, parses and reads JSON objects with strict types, and converts UUIDs to and from
 * text. The readers work in two steps: a lookup that treats null like a missing key, then a
 * conversion that checks the type. The require functions fail when the lookup finds nothing, while
 * the optional ones return nullopt; both reject a value of the wrong type through the same
 * helpers, so their error texts agree. Reading a whole file is more lenient and turns undecodable
 * content into an absent result.
 */
#include "platform/json.h"

#include "platform/atomic_file.h"
#include "platform/qs_error.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace qs::json {
namespace {

const QString kWrongFormat = QStringLiteral("The data couldn't be read because it isn't in the correct format.");

// A person reads the sentence; which key was wrong is kept as the detail.
[[noreturn]] void fail(const QString &key, const char *what)
{
    // The word "missing" selects a different sentence, so callers must pass exactly that text for
    // an absent value. Other texts complete the detail: key "rate" with "not a number" gives: The
    // value of “rate” is not a number.
    const bool missing = qstrcmp(what, "missing") == 0;
    throw JsonError(missing ? QStringLiteral("The data couldn't be read because it is missing.") : kWrongFormat,
                    QStringLiteral("The value of “%1” is %2.").arg(key, QString::fromLatin1(what)));
}

QJsonValue present(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        fail(key, "missing");
    return *it;
}

std::optional<QJsonValue> maybe(const QJsonObject &object, const QString &key)
{
    // Same test for absence as present(), but reported as nullopt so that the optional readers can
    // tell "not there" from "wrong type".
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

QString asString(const QJsonValue &v, const QString &key)
{
    if (!v.isString())
        fail(key, "not text");
    return v.toString();
}

double asNumber(const QJsonValue &v, const QString &key)
{
    if (!v.isDouble())
        fail(key, "not a number");
    return v.toDouble();
}

qint64 asInteger(const QJsonValue &v, const QString &key)
{
    if (!v.isDouble())
        fail(key, "not a number");
    // JSON has one number type, so 3 and 3.0 both give 3 while 3.5 is refused. The bound is 2 to
    // the power 53; past it neighbouring integers share one double, and the value read might not
    // be the one written. The checks also keep the cast below within the range of qint64.
    const double d = v.toDouble();
    // Whole numbers only, and only those a double holds exactly.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
        fail(key, "not a whole number");
    return static_cast<qint64>(d);
}

int asInt(const QJsonValue &v, const QString &key)
{
    // Narrowing happens after the range check: 2147483648 is a valid whole number for asInteger()
    // but is one too large for a 32-bit int and fails here.
    const qint64 n = asInteger(v, key);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        fail(key, "out of range");
    return static_cast<int>(n);
}

bool asBool(const QJsonValue &v, const QString &key)
{
    if (!v.isBool())
        fail(key, "not true or false");
    return v.toBool();
}

} // namespace

QJsonValue number(double value)
{
    // Qt would write NaN or an infinity as null, which the readers here take for an absent key.
    // Throwing keeps the value from vanishing unnoticed.
    if (!std::isfinite(value))
        throw JsonError(QStringLiteral("A number that is not finite can't be written."));
    return QJsonValue(value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // An empty value leaves the object as it is; a key inserted earlier is not removed.
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    // Goes through number(), so a value that is present but not finite throws instead of being
    // skipped.
    if (value)
        object.insert(key, number(*value));
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    // Tests whether a value is held, not the value itself: an optional holding false is still
    // written.
    if (value)
        object.insert(key, *value);
}

QByteArray encode(const QJsonObject &object, Style style)
{
    return QJsonDocument(object).toJson(style == Style::Pretty ? QJsonDocument::Indented
                                                               : QJsonDocument::Compact);
}

QJsonObject parseObject(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Checked before the object test, because a failed parse also yields a document that is no
    // object, and the offset of the error would be lost. Text such as [1] parses well and is
    // refused by the second test.
    if (error.error != QJsonParseError::NoError)
        throw JsonError(kWrongFormat,
                        QStringLiteral("invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!doc.isObject())
        throw JsonError(kWrongFormat, QStringLiteral("not a JSON object"));
    return doc.object();
}

void writeObjectFile(const QString &path, const QJsonObject &object, Style style)
{
    // The text is complete before the write starts, so the file function receives the whole
    // document at once.
    writeFileAtomically(path, encode(object, style));
}

std::optional<QJsonObject> readObjectFile(const QString &path)
{
    QByteArray data;
    // A caller can't tell a missing file from a damaged one: an empty or truncated file fails in
    // parseObject() and also ends as nullopt. Code that must keep damaged data has to look at the
    // file itself before overwriting it.
    if (!readWholeFile(path, data))
        return std::nullopt;
    try {
        return parseObject(data);
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

// In these readers present() reports a missing key first, so the type check sees a real value and
// its message names the actual problem.
QString requireString(const QJsonObject &o, const QString &k) { return asString(present(o, k), k); }
double requireNumber(const QJsonObject &o, const QString &k) { return asNumber(present(o, k), k); }
qint64 requireInteger(const QJsonObject &o, const QString &k) { return asInteger(present(o, k), k); }
int requireInt(const QJsonObject &o, const QString &k) { return asInt(present(o, k), k); }
bool requireBool(const QJsonObject &o, const QString &k) { return asBool(present(o, k), k); }

QJsonArray requireArray(const QJsonObject &o, const QString &k)
{
    const QJsonValue v = present(o, k);
    if (!v.isArray())
        fail(k, "not a list");
    return v.toArray();
}

QJsonObject requireObject(const QJsonObject &o, const QString &k)
{
    const QJsonValue v = present(o, k);
    if (!v.isObject())
        fail(k, "not an object");
    return v.toObject();
}

QUuid requireUuid(const QJsonObject &o, const QString &k)
{
    // Three different failures stay distinct in the detail: the key is missing, the value is not
    // text, or the text doesn't have the UUID form.
    const auto uuid = parseUuid(requireString(o, k));
    if (!uuid)
        fail(k, "not an identifier");
    return *uuid;
}

std::optional<QString> optionalString(const QJsonObject &o, const QString &k)
{
    if (auto v = maybe(o, k))
        return asString(*v, k);
    return std::nullopt;
}

std::optional<double> optionalNumber(const QJsonObject &o, const QString &k)
{
    if (auto v = maybe(o, k))
        return asNumber(*v, k);
    return std::nullopt;
}

std::optional<qint64> optionalInteger(const QJsonObject &o, const QString &k)
{
    if (auto v = maybe(o, k))
        return asInteger(*v, k);
    return std::nullopt;
}

std::optional<int> optionalInt(const QJsonObject &o, const QString &k)
{
    if (auto v = maybe(o, k))
        return asInt(*v, k);
    return std::nullopt;
}

std::optional<bool> optionalBool(const QJsonObject &o, const QString &k)
{
    // A stored false comes back as an optional that holds false. Testing the result in a condition
    // tells whether the key was there, not whether it was true.
    if (auto v = maybe(o, k))
        return asBool(*v, k);
    return std::nullopt;
}

std::optional<QJsonArray> optionalArray(const QJsonObject &o, const QString &k)
{
    if (auto v = maybe(o, k)) {
        if (!v->isArray())
            fail(k, "not a list");
        return v->toArray();
    }
    return std::nullopt;
}

std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &k)
{
    if (auto v = maybe(o, k)) {
        if (!v->isObject())
            fail(k, "not an object");
        return v->toObject();
    }
    return std::nullopt;
}

QString stringAt(const QJsonArray &a, qsizetype i)
{
    // QJsonArray::at() gives an undefined value for an index out of range, so a list that is too
    // short throws the same JsonError as an item of the wrong type. The index in the message
    // counts from 0.
    const QJsonValue v = a.at(i);
    if (!v.isString())
        throw JsonError(kWrongFormat, QStringLiteral("Item %1 of a list is not text.").arg(i));
    return v.toString();
}

double numberAt(const QJsonArray &a, qsizetype i)
{
    const QJsonValue v = a.at(i);
    if (!v.isDouble())
        throw JsonError(kWrongFormat, QStringLiteral("Item %1 of a list is not a number.").arg(i));
    return v.toDouble();
}

QJsonObject objectAt(const QJsonArray &a, qsizetype i)
{
    const QJsonValue v = a.at(i);
    if (!v.isObject())
        throw JsonError(kWrongFormat, QStringLiteral("Item %1 of a list is not an object.").arg(i));
    return v.toObject();
}

} // namespace qs::json

namespace qs {

QString uuidText(const QUuid &uuid)
{
    // QUuid writes lower-case digits, so the text is raised to the upper-case form used here.
    // Compare identifiers as QUuid, or pass both through this function.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // The form is checked first because QUuid::fromString() also accepts braces and reports
    // failure as a null UUID instead of an error. The expression is static, so it is built once,
    // on first use.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

} // namespace qs
