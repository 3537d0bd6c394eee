#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// One layer over QJsonDocument for every document the system stores:
// keys come out sorted (QJsonObject keeps them so), optional keys are left out,
// null reads as absent, types are strict, and a non-finite number fails the write.
namespace qs::json {

enum class Style { Pretty, Compact };

// A JSON number; throws JsonError for NaN or an infinity.
QJsonValue number(double value);

// Adds key only when value holds something.
void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value);

QByteArray encode(const QJsonObject &object, Style style);
// Throws JsonError when data is not one JSON object.
QJsonObject parseObject(const QByteArray &data);

// Atomic write of one object (temp file and rename). Throws FileError.
void writeObjectFile(const QString &path, const QJsonObject &object, Style style);
// Missing, unreadable or undecodable files are absent.
std::optional<QJsonObject> readObjectFile(const QString &path);

// Strict readers: a missing key, null or a value of another type throws JsonError.
QString requireString(const QJsonObject &object, const QString &key);
double requireNumber(const QJsonObject &object, const QString &key);
qint64 requireInteger(const QJsonObject &object, const QString &key);
// A whole number that fits an int; one out of that range throws JsonError.
int requireInt(const QJsonObject &object, const QString &key);
bool requireBool(const QJsonObject &object, const QString &key);
QJsonArray requireArray(const QJsonObject &object, const QString &key);
QJsonObject requireObject(const QJsonObject &object, const QString &key);
QUuid requireUuid(const QJsonObject &object, const QString &key);

// Optional readers: missing or null gives nullopt; another type throws JsonError.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
std::optional<double> optionalNumber(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key);
std::optional<int> optionalInt(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key);

// Element readers for arrays.
QString stringAt(const QJsonArray &array, qsizetype index);
double numberAt(const QJsonArray &array, qsizetype index);
QJsonObject objectAt(const QJsonArray &array, qsizetype index);

} // namespace qs::json

namespace qs {

// 36 characters, upper-case hexadecimal digits, no braces.
QString uuidText(const QUuid &uuid);
// Accepts either case; anything but the 36-character form gives nullopt.
std::optional<QUuid> parseUuid(const QString &text);

} // namespace qs
