/*
 * Checks how a device gets its display name and how long names are shortened. The first test feeds
 * raw file bytes to the parser. The second hands its kind of optional result and a host name to
 * the chooser. The third cuts strings by visible character. Apart from one call that asks the real
 * machine, the inputs are literals, so the results do not depend on the host.
 */
#include "accounts/device_name.h"
#include "qt_print.h"

#include <gtest/gtest.h>

using qs::deviceNameFrom;
using qs::firstCharacters;
using qs::prettyHostname;

TEST(DeviceName, ReadsThePrettyHostname)
{
    struct Case {
        const char *name;
        QByteArray file;
        std::optional<QString> pretty;
    };
    const Case cases[] = {
        {"double quotes", "PRETTY_HOSTNAME=\"Asha's Laptop\"\nCHASSIS=laptop\n", QStringLiteral("Asha's Laptop")},
        {"single quotes", "CHASSIS=laptop\nPRETTY_HOSTNAME='Room 4 \"Lab\"'\n", QStringLiteral("Room 4 \"Lab\"")},
        {"unquoted", "PRETTY_HOSTNAME=Lab-PC\n", QStringLiteral("Lab-PC")},
        {"escapes", "PRETTY_HOSTNAME=\"A \\\"B\\\" \\\\ C\"", QStringLiteral("A \"B\" \\ C")},
        {"UTF-8", "PRETTY_HOSTNAME=\"Priya’s कंप्यूटर\"", QStringLiteral("Priya’s कंप्यूटर")},
        {"blank", "PRETTY_HOSTNAME=\"  \"\n", std::nullopt},
        {"empty", "PRETTY_HOSTNAME=\n", std::nullopt},
        {"missing", "CHASSIS=desktop\n", std::nullopt},
        {"commented out", "#PRETTY_HOSTNAME=Old\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prettyHostname(c.file), c.pretty);
    }
}

TEST(DeviceName, FallsBackToTheHostNameThenComputer)
{
    EXPECT_EQ(deviceNameFrom(QStringLiteral("Asha's Laptop"), QStringLiteral("asha-lt")), QStringLiteral("Asha's Laptop"));
    EXPECT_EQ(deviceNameFrom(std::nullopt, QStringLiteral("asha-lt")), QStringLiteral("asha-lt"));
    // A blank pretty name counts as none, so the choice moves on to the host name exactly as it
    // does for nullopt.
    EXPECT_EQ(deviceNameFrom(QStringLiteral(" "), QStringLiteral("asha-lt")), QStringLiteral("asha-lt"));
    EXPECT_EQ(deviceNameFrom(std::nullopt, QString()), QStringLiteral("computer"));
    // The result depends on the machine running the test, so only its being non-empty can be
    // checked.
    EXPECT_FALSE(qs::systemDeviceName().isEmpty());
}

TEST(DeviceName, CutsByUserPerceivedCharacters)
{
    EXPECT_EQ(firstCharacters(QString(140, QLatin1Char('x')), 100), QString(100, QLatin1Char('x')));
    EXPECT_EQ(firstCharacters(QStringLiteral("short"), 100), QStringLiteral("short"));
    EXPECT_EQ(firstCharacters(QString(), 100), QString());
    // "कि" is two code points, one character; "é" written as e + combining accent likewise.
    EXPECT_EQ(firstCharacters(QStringLiteral("किताब"), 1), QStringLiteral("कि"));
    EXPECT_EQ(firstCharacters(QStringLiteral("e\u0301te"), 1), QStringLiteral("e\u0301"));
    // One flag is two code points and four UTF-16 units, so keeping two of the three flags keeps
    // eight units, not two.
    const QString flags = QStringLiteral("🇮🇳🇮🇳🇮🇳");
    EXPECT_EQ(firstCharacters(flags, 2), QStringLiteral("🇮🇳🇮🇳"));
}
