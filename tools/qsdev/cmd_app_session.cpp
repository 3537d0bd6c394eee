// qsdev app-session: the real application on this X display, with the speech
// model served from this computer and, on request, a class taught while it records.
#include "classroom/model_hub.h"
#include "classroom/scene.h"
#include "classroom/teacher.h"
#include "command.h"

#include "app/app_model.h"
#include "design/font_registry.h"
#include "library/lecture_folders.h"
#include "shell/app_delegate.h"
#include "shell/quillstead_app.h"
#include "ui/kit/widget_picture.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace qsdev;

// The same feed name is written in cmd_class.cpp; the two have to change together.
const QString kMicrophoneFeed = QStringLiteral("qs_mic_in");

int appSessionCommand(const QStringList &arguments)
{
    const QString name = QStringLiteral("app-session");
    Args args(arguments);
    const std::optional<QString> libraryOption = args.option(QStringLiteral("library"));
    const bool teach = args.flag(QStringLiteral("teach"));
    const double seconds = args.option(QStringLiteral("seconds")).value_or(QStringLiteral("75")).toDouble();
    if (args.malformed || !args.positional.isEmpty() || !(seconds >= 5 && seconds <= 3600))
        return usageError(name);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        err() << "qsdev app-session: there is no X display. Run it inside the test session: "
                 "bash scripts/test-env qsdev app-session\n";
        return 1;
    }
    // Only the taught class needs these programs, so a plain session starts without them.
    if (teach) {
        if (const QString missing = classroom::missingProgram({"espeak-ng", "sox", "soxi", "paplay", "xdotool"});
            !missing.isEmpty()) {
            err() << "qsdev app-session: " << missing << " is not installed; --teach needs it\n";
            return 1;
        }
    }

    // Settings of this session only: every session starts as a new user.
    QTemporaryDir work;
    // The temporary folder is declared first and so is removed only after this function has let go
    // of the settings inside it.
    auto settings = std::make_shared<QSettings>(work.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    if (libraryOption) {
        const QString library = QDir(*libraryOption).absolutePath();
        if (!QDir().mkpath(library)) {
            err() << "qsdev app-session: couldn't create " << library << '\n';
            return 1;
        }
        // Written before the application is built, so that its model finds the library folder when
        // it reads its settings.
        settings->setValue(qs::AppModel::Keys::outputFolder, library);
        settings->sync();
    }

    // The board goes up first, under the application's windows; it comes
    // forward while a recording runs.
    std::unique_ptr<classroom::BoardWindow> board;
    // Both stay empty without --teach, and they are dereferenced only under that same flag.
    std::optional<classroom::Speech> speech;
    if (teach) {
        board = std::make_unique<classroom::BoardWindow>();
        board->setWindowTitle(QStringLiteral("Board"));
        board->setGeometry(classroom::boardArea(QGuiApplication::primaryScreen()->geometry()));
        board->show();
        // Asks for two seconds more than the class lasts, 77 for the default 75, so the speech
        // doesn't run out first.
        speech = classroom::makeSpeech(work.path(), seconds + 2);
    }

    // The served model on disk before the first class, so a saved recording
    // queues its transcript at once.
    const auto hub = classroom::LocalModelHub::start();
    hub->installModel(interruptToken());
    qs::FontRegistry::registerAll();
    qs::applyApplicationLook();
    // The application is given the local hub's address, so hub has to stay in scope until run()
    // has returned.
    qs::QuillsteadApp app(qs::AppServices::live(QUrl(hub->address()), settings));
    // Has to match the small model that the hub serves.
    app.model().setWhisperModel(qs::WhisperModel::small);
    // Declared after the application and the board, and so destroyed before them, because it is
    // given both the model and the board.
    std::unique_ptr<classroom::Teacher> teacher;
    if (teach)
        teacher = std::make_unique<classroom::Teacher>(app.model(), *board, speech->path, seconds, kMicrophoneFeed);

    // expand() may give nothing; the folder is then printed as the settings hold it.
    out() << "app-session: speech model (the small test model) from " << hub->address() << '\n'
          << "  library " << qs::LibraryLocation::expand(app.model().outputFolder()).value_or(app.model().outputFolder()) << '\n'
          << "  settings " << settings->fileName() << " (this session only)\n";
    if (teach)
        out() << "  a class of " << QString::number(speech->seconds, 'f', 0)
              << " s is taught on the board while a recording runs\n";
    out() << "  Ctrl-C or File → Quit ends it\n" << Qt::flush;

    // Ctrl-C arrives here as a token, so a timer looks at it ten times a second and turns it into
    // an ordinary quit. The isQuitting() test keeps the request from being repeated while that
    // quit is under way.
    QTimer interrupts;
    QObject::connect(&interrupts, &QTimer::timeout, &app, [&] {
        if (interruptToken().isCancelled() && !app.delegate().isQuitting())
            app.requestQuit();
    });
    interrupts.start(100);
    // Stays in the event loop until the application ends; what follows is the summary of the
    // session.
    const int status = app.run();
    // Trouble on the board is reported but doesn't change the exit status, which remains the
    // application's own.
    if (teacher && !teacher->problem().isEmpty())
        err() << "app-session: the class on the board: " << teacher->problem() << '\n';
    out() << "app-session: ended";
    if (teacher)
        out() << "; recordings taught: " << teacher->classes();
    out() << "; the library is "
          << qs::LibraryLocation::expand(app.model().outputFolder()).value_or(app.model().outputFolder()) << '\n';
    return status;
}

const Registration appSessionRegistration{
    {QStringLiteral("app-session"), QStringLiteral("[--library DIR] [--teach [--seconds N]]"),
     QStringLiteral("run the application on the X display with the test speech model served on 127.0.0.1; "
                    "--teach plays a class on a board while it records"),
     AppKind::Widgets, appSessionCommand}};

} // namespace
