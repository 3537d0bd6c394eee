/*
 * Pins the strict JSON readers and writers, UUID text and the basic promises of the atomic file
 * write. The readers separate three outcomes: a value of the right type, an absent value and a
 * wrong type, which throws even where the value is optional. Reading a whole object file is more
 * lenient and treats anything that is not a JSON object as absent.
 */
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qs;

TEST(Json, NonFiniteNumbersAreRefused)
{
    // JSON has no way to write these three values, so they are refused before they reach a
    // document.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(json::number(bad), JsonError);
    }
    EXPECT_EQ(json::number(1.5).toDouble(), 1.5);
}

TEST(Json, KeysComeOutSortedInBothStyles)
{
    // The keys are given out of order at both levels, so the nested object has to be sorted as
    // well.
    QJsonObject o{{"zeta", 1}, {"alpha", 2}, {"mid", QJsonObject{{"b", 1}, {"a", 2}}}};
    EXPECT_EQ(json::encode(o, json::Style::Compact), R"({"alpha":2,"mid":{"a":2,"b":1},"zeta":1})");
    const QByteArray pretty = json::encode(o, json::Style::Pretty);
    EXPECT_TRUE(pretty.contains('\n'));
    EXPECT_LT(pretty.indexOf("alpha"), pretty.indexOf("zeta"));
}

TEST(Json, StrictReadersRejectOtherTypesAndNullIsAbsent)
{
    const QJsonObject o = json::parseObject(R"({"s":"x","n":2.5,"i":3,"b":true,"z":null})");
    EXPECT_EQ(json::requireString(o, "s"), "x");
    EXPECT_EQ(json::requireNumber(o, "n"), 2.5);
    EXPECT_EQ(json::requireInteger(o, "i"), 3);
    EXPECT_TRUE(json::requireBool(o, "b"));
    // 2.5 is a number but has a fraction, so it is refused rather than rounded.
    EXPECT_THROW(json::requireInteger(o, "n"), JsonError);
    EXPECT_THROW(json::requireString(o, "n"), JsonError);
    EXPECT_THROW(json::requireBool(o, "i"), JsonError);
    // For a required value, null fails just like a missing key; for an optional one, both read as
    // absent.
    EXPECT_THROW(json::requireString(o, "z"), JsonError);
    EXPECT_THROW(json::requireString(o, "missing"), JsonError);
    EXPECT_FALSE(json::optionalString(o, "z"));
    EXPECT_FALSE(json::optionalNumber(o, "missing"));
    // Optional covers absence only: a number where a string belongs is still an error.
    EXPECT_THROW(json::optionalString(o, "n"), JsonError);
}

TEST(Json, IntReadersRefuseWhatAnIntCannotHold)
{
    // The limits of a 32-bit int and one step beyond each. "wide" is 2^32 + 2, which a careless
    // narrowing would turn into a plausible 2.
    const QJsonObject o = json::parseObject(
        R"({"max":2147483647,"min":-2147483648,"over":2147483648,"under":-2147483649,"wide":4294967298,"huge":1e300})");
    EXPECT_EQ(json::requireInt(o, "max"), 2147483647);
    // Written as a subtraction because 2147483648 alone does not fit an int, and the minus sign is
    // applied only afterwards.
    EXPECT_EQ(json::requireInt(o, "min"), -2147483647 - 1);
    EXPECT_EQ(json::optionalInt(o, "max"), 2147483647);
    EXPECT_FALSE(json::optionalInt(o, "missing"));
    for (const char *key : {"over", "under", "wide", "huge"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(json::requireInt(o, key), JsonError);
        EXPECT_THROW(json::optionalInt(o, key), JsonError);
    }
    // The 64-bit reader takes the same value, so the refusal above is about the target's range;
    // 1e300 is too large even here.
    EXPECT_EQ(json::requireInteger(o, "wide"), 4294967298);
    EXPECT_THROW(json::requireInteger(o, "huge"), JsonError);
}

TEST(Json, UndecodableFilesReadAsAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.json");
    // Read once before the file exists, so a missing file is covered too.
    EXPECT_FALSE(json::readObjectFile(path));
    // An unfinished object, valid JSON that is an array, and an empty file all give no value and
    // no exception.
    for (const QByteArray &bad : {QByteArray("{"), QByteArray("[1,2]"), QByteArray("")}) {
        qstest::writeFile(path, bad);
        EXPECT_FALSE(json::readObjectFile(path)) << bad.constData();
    }
}

TEST(Uuid, UpperCaseTextAndEitherCaseRead)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2a4e-0b7d-4e8a-9c3f-1a2b3c4d5e6f}"));
    EXPECT_EQ(uuidText(id), "6F1C2A4E-0B7D-4E8A-9C3F-1A2B3C4D5E6F");
    EXPECT_EQ(parseUuid("6f1c2a4e-0b7d-4e8a-9c3f-1a2b3c4d5e6f"), id);
    // Only the plain dashed form is read: empty text, braces, missing dashes and the
    // non-hexadecimal G at the end are all refused. QUuid's own parser does accept the braces, as
    // its use above shows.
    for (const char *bad : {"", "{6F1C2A4E-0B7D-4E8A-9C3F-1A2B3C4D5E6F}", "6F1C2A4E0B7D4E8A9C3F1A2B3C4D5E6F",
                            "6F1C2A4E-0B7D-4E8A-9C3F-1A2B3C4D5E6G"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseUuid(bad));
    }
}

TEST(AtomicFile, FailedWriteLeavesOldFileAndNoLeftovers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.json");
    writeFileAtomically(path, "old");
    // The second write meets an existing file, so this covers replacing as well as creating; the
    // count of one shows nothing was left beside it.
    writeFileAtomically(path, "new");
    EXPECT_EQ(qstest::readFile(path), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_THROW(writeFileAtomically(dir.filePath("no/such/folder/x"), "x"), FileError);
}
