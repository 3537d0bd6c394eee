/*
 * Turns the command line into one of three launch modes by plain searches through the argument
 * list. The developer options are looked for first, and only without them are links collected.
 */
#include "shell/launch_mode.h"

namespace qs {
namespace {

// The argument after the first one equal to option, when both are there.
std::optional<QString> valueAfter(const QStringList &arguments, const QString &option)
{
    const qsizetype at = arguments.indexOf(option);
    // An option standing last has no value: with two arguments and the option at 1, 1 + 1 reaches
    // the size, and the caller's default applies.
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

bool isAppLink(const QString &argument)
{
    return argument.startsWith(QStringLiteral("quillstead:"), Qt::CaseInsensitive);
}

} // namespace

LaunchMode parseLaunchArguments(const QStringList &arguments, const QString &currentDirectory)
{
    const QString screenshots = QString::fromLatin1(kScreenshotsOption);
    const QString icon = QString::fromLatin1(kIconOption);
    if (arguments.contains(screenshots))
        return Screenshots{valueAfter(arguments, screenshots).value_or(currentDirectory + QStringLiteral("/screenshots")),
                           valueAfter(arguments, QString::fromLatin1(kOnlyOption))};
    if (arguments.contains(icon))
        return Icon{valueAfter(arguments, icon).value_or(QString::fromLatin1(kDefaultIconSet))};
    Normal normal;
    // Starts at 1 to pass over the program path; arguments that are not links are ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isAppLink(arguments.at(i)))
            normal.urls.append(arguments.at(i));
    return normal;
}

QStringList rawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace qs
