#pragma once

#include "platform/cancel_token.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

namespace qsdev {

// Which Qt application object a command needs.
// OffscreenWidgets draws on the offscreen platform even where a display exists.
enum class AppKind { Core, Gui, Widgets, OffscreenWidgets };

struct Command {
    QString name;     // first word on the command line ("srt", "account")
    QString usage;    // the rest of the command line, e.g. "FOLDER [SCRIPT]"
    QString summary;  // one line for the help
    AppKind app = AppKind::Core;
    std::function<int(const QStringList &args)> run; // exit status
};

void addCommand(Command command);
const std::vector<Command> &commands();

// Each cmd_*.cpp registers its commands with a static Registration.
struct Registration {
    explicit Registration(Command command) { addCommand(std::move(command)); }
};

QTextStream &out();
QTextStream &err();

// Cancelled by Ctrl-C (SIGINT) or SIGTERM.
qs::CancelToken interruptToken();

// Prints "usage: qsdev NAME USAGE" and returns the exit status 2.
int usageError(const QString &name);

// Small argument helpers: "--key value" options and the positionals left.
struct Args {
    explicit Args(const QStringList &args);
    bool flag(const QString &name);                       // removes "--name"
    std::optional<QString> option(const QString &name);   // removes "--name VALUE"
    QStringList positional;                               // what remains, in order
    bool malformed = false;                               // an option lacked its value
};

} // namespace qsdev
