/*
 * Checks how parseLaunchArguments turns the raw command line and the working directory into one of
 * three modes: Screenshots, Icon or Normal. The first test runs a table of argument lists, puts a
 * program path in front of each as a real launch would, and compares the resulting variant. When a
 * row fails, describe() spells out both the result and the expectation. The second test leaves the
 * program path out, to show that the first position is searched for options but not for links.
 */
#include "shell/launch_mode.h"

#include <gtest/gtest.h>

namespace {

using namespace qs;

const QString kCwd = QStringLiteral("/home/teacher");
// Must stay kCwd plus "/screenshots": it is the folder expected when --screenshots has no value
// after it.
const QString kDefaultFolder = QStringLiteral("/home/teacher/screenshots");
const QString kLink = QStringLiteral("quillstead://signin?token=abc123");

struct Case {
    const char *name;
    QStringList arguments; // after the program path
    LaunchMode expected;
};

// The filter is put in quotes so that an empty one, shown as "", can be told from none. The last
// line assumes Normal, and std::get would throw if the variant gained a fourth type.
std::string describe(const LaunchMode &mode)
{
    if (const auto *s = std::get_if<Screenshots>(&mode))
        return "Screenshots{" + s->folder.toStdString() + ", " +
               (s->filter ? "\"" + s->filter->toStdString() + "\"" : std::string("none")) + "}";
    if (const auto *i = std::get_if<Icon>(&mode))
        return "Icon{" + i->path.toStdString() + "}";
    return "Normal{" + std::get<Normal>(mode).urls.join(QLatin1Char(' ')).toStdString() + "}";
}

TEST(LaunchMode, ReadsTheRawArguments)
{
    const QString only = QStringLiteral("--only");
    const QString shots = QStringLiteral("--screenshots");
    const QString icon = QStringLiteral("--icon");
    // The options are looked up independently, so one word can serve twice. In "--screenshots
    // --only hud" the word after --screenshots is the folder, here "--only", and the search for
    // --only finds that same word and takes "hud" as the filter.
    const Case cases[] = {
        {"nothing", {}, Normal{}},
        {"screenshots last", {shots}, Screenshots{kDefaultFolder, std::nullopt}},
        {"screenshots with a folder", {shots, QStringLiteral("out")}, Screenshots{QStringLiteral("out"), std::nullopt}},
        {"folder and filter", {shots, QStringLiteral("out"), only, QStringLiteral("hud")},
         Screenshots{QStringLiteral("out"), QStringLiteral("hud")}},
        {"only right after screenshots names the folder", {shots, only, QStringLiteral("hud")},
         Screenshots{only, QStringLiteral("hud")}},
        {"only last: no filter", {shots, QStringLiteral("out"), only}, Screenshots{QStringLiteral("out"), std::nullopt}},
        {"only before screenshots", {only, QStringLiteral("hud"), shots, QStringLiteral("out")},
         Screenshots{QStringLiteral("out"), QStringLiteral("hud")}},
        {"an empty filter is kept", {shots, QStringLiteral("out"), only, QString()},
         Screenshots{QStringLiteral("out"), QString()}},
        {"the first screenshots wins", {shots, QStringLiteral("a"), shots, QStringLiteral("b")},
         Screenshots{QStringLiteral("a"), std::nullopt}},
        {"the folder is taken literally", {shots, QStringLiteral("--icon")}, Screenshots{icon, std::nullopt}},
        {"screenshots wins over icon", {icon, QStringLiteral("set"), shots}, Screenshots{kDefaultFolder, std::nullopt}},
        {"icon last", {icon}, Icon{QStringLiteral("AppIcon.appiconset")}},
        {"icon with a path", {icon, QStringLiteral("build/set")}, Icon{QStringLiteral("build/set")}},
        {"only without screenshots is ignored", {only, QStringLiteral("hud"), icon}, Icon{QStringLiteral("AppIcon.appiconset")}},
        {"joined value does not match", {QStringLiteral("--screenshots=out")}, Normal{}},
        {"one dash does not match", {QStringLiteral("-screenshots")}, Normal{}},
        {"case matters", {QStringLiteral("--Screenshots")}, Normal{}},
        {"joined icon does not match", {QStringLiteral("--icon=set")}, Normal{}},
        {"a sign-in link is kept", {kLink}, Normal{{kLink}}},
        {"Qt's own options are not links", {QStringLiteral("-platform"), QStringLiteral("xcb"), kLink}, Normal{{kLink}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the path in front, the first argument of a row would sit in the program's place.
        const LaunchMode got = parseLaunchArguments(QStringList{QStringLiteral("/usr/bin/quillstead")} + c.arguments, kCwd);
        EXPECT_EQ(got, c.expected) << describe(got) << " instead of " << describe(c.expected);
    }
}

TEST(LaunchMode, TheProgramPathIsSearchedToo)
{
    // The search starts at the program path; a link there is not the user's.
    EXPECT_EQ(parseLaunchArguments({QStringLiteral("--icon")}, kCwd), LaunchMode(Icon{QStringLiteral("AppIcon.appiconset")}));
    EXPECT_EQ(parseLaunchArguments({kLink}, kCwd), LaunchMode(Normal{}));
}

} // namespace
