/*
 * Picks one command from a process-wide registry and runs it under the kind of Qt application
 * object it asks for. Static Registration objects fill the registry before main starts; main then
 * looks the name up, prepares the environment, copies the arguments, builds the application and
 * calls run. The status run returns becomes the exit status, and the exceptions caught here become
 * a message and a status of their own. SIGINT and SIGTERM cancel one shared source, which commands
 * can watch through interruptToken().
 */
#include "command.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <csignal>
#include <memory>

namespace qsdev {
namespace {

std::vector<Command> &registry()
{
    // Created on the first call, so a static Registration can add to it whichever source file is
    // initialized first. A vector at namespace scope could still be unconstructed at that point.
    static std::vector<Command> list;
    return list;
}

qs::CancelSource &interrupts()
{
    static qs::CancelSource source;
    return source;
}

extern "C" void onSignal(int)
{
    // request_stop is lock-free for a stop_source without callbacks registered
    // from other threads; it is the only thing done here.
    interrupts().cancel();
}

void printHelp()
{
    // Sorts a copy, because the order of the registry itself decides which of two equal matches
    // main finds first.
    auto list = registry();
    std::sort(list.begin(), list.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
    out() << "qsdev: the Quillstead developer harness\n\nusage: qsdev COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto &c : list)
        out() << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
    out().flush();
}

} // namespace

void addCommand(Command command) { registry().push_back(std::move(command)); }
const std::vector<Command> &commands() { return registry(); }

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

qs::CancelToken interruptToken() { return interrupts().token(); }

int usageError(const QString &name)
{
    for (const auto &c : registry())
        if (c.name == name)
            err() << "usage: qsdev " << c.name << ' ' << c.usage << '\n';
    err().flush();
    return 2;
}

Args::Args(const QStringList &args) : positional(args) {}

bool Args::flag(const QString &name)
{
    // Repeats of the flag go too, so none is left to be taken for a positional.
    return positional.removeAll(QStringLiteral("--") + name) > 0;
}

std::optional<QString> Args::option(const QString &name)
{
    const QString key = QStringLiteral("--") + name;
    const qsizetype at = positional.indexOf(key);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= positional.size()) {
        malformed = true;
        positional.removeAt(at);
        return std::nullopt;
    }
    // With a, --server, u, b the key is at 1: u is returned and a, b remain. The value is taken as
    // it stands, even if it begins with two dashes.
    QString value = positional.at(at + 1);
    positional.remove(at, 2);
    return value;
}

} // namespace qsdev

int main(int argc, char **argv)
{
    using namespace qsdev;
    if (argc < 2 || QByteArray(argv[1]) == "help" || QByteArray(argv[1]) == "--help") {
        printHelp();
        return argc < 2 ? 2 : 0;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const auto &list = registry();
    // Two commands may share a name when one takes no arguments ("samples" lists
    // the sample lectures, "samples MOVIE" reads a movie's sound).
    const bool bare = argc == 2;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Command &c) { return c.name == name && c.usage.isEmpty() == bare; });
    // Falls back to the name alone, so a command called with arguments it doesn't expect still
    // runs and can answer with its own usage.
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [&](const Command &c) { return c.name == name; });
    if (it == list.end()) {
        err() << "qsdev: unknown command “" << name << "”; try “qsdev help”.\n";
        return 2;
    }
    // Has to be set before the application object, which picks its platform plugin while it is
    // being constructed.
    if (it->app == AppKind::OffscreenWidgets)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (it->app != AppKind::Core && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Read before the application object exists: a GUI application takes
    // options such as "--session" out of argv for itself.
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    std::unique_ptr<QCoreApplication> app;
    switch (it->app) {
    case AppKind::Core: app = std::make_unique<QCoreApplication>(argc, argv); break;
    case AppKind::Gui: app = std::make_unique<QGuiApplication>(argc, argv); break;
    case AppKind::Widgets:
    case AppKind::OffscreenWidgets: app = std::make_unique<QApplication>(argc, argv); break;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Quillstead"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillstead"));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    try {
        const int status = it->run(args);
        out().flush();
        err().flush();
        return status;
    } catch (const qs::Cancelled &) {
        // 130 is 128 plus 2, the shell's number for an end by SIGINT; a cancel by SIGTERM gives it
        // too.
        err() << "cancelled\n";
        return 130;
    } catch (const qs::QsError &e) {
        err() << "qsdev " << name << ": " << e.message() << '\n';
        if (!e.detail().isEmpty())
            err() << "  detail: " << e.detail() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err() << "qsdev " << name << ": " << e.what() << '\n';
        return 1;
    }
}
