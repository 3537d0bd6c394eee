/*
 * Four commands that drive an AppModel from the terminal: asking for a sign-in link, opening a
 * link, recording with the sample model and recording through the live engine. The two account
 * commands share AccountOptions, which reads the common options and builds the live model, while
 * the two recording commands build theirs over temporary settings. All four start work on the
 * model and then turn the event loop through runUntil, directly or by way of waitFor, so that the
 * work can proceed. Afterwards they read the model's state, and often its toast, to choose the
 * message and the exit status.
 */
#include "command.h"
#include "server_option.h"

#include "accounts/account_client.h"
#include "accounts/secret_store.h"
#include "accounts/device_name.h"
#include "app/app_model.h"
#include "capture/recording_engine.h"
#include "library/lecture_folders.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace qs;

// Runs the event loop until done() holds, the time is up or Ctrl-C; true when done() held.
bool runUntil(const std::function<bool()> &done, double seconds)
{
    // done() is tested ahead of the clock and the token, so a condition that already holds gives
    // true whatever the time limit.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // A passed time limit and Ctrl-C give the same false; the recording commands ask the model
        // afterwards how things stand.
        if (clock.elapsed() > seconds * 1000 || qsdev::interruptToken().isCancelled())
            return false;
        // Spends about 20 ms at most on pending events, so that done(), the clock and Ctrl-C are
        // looked at again between rounds.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::shared_ptr<QSettings> settingsAt(const QString &path)
{
    return std::make_shared<QSettings>(path, QSettings::IniFormat);
}

// Like QCoro::waitFor, but built on runUntil, so that Ctrl-C ends the wait. The limit of 1e9
// seconds is over thirty years and amounts to none.
void waitFor(QCoro::Task<void> task)
{
    bool finished = false;
    // The task and the flag are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object and go away with it.
    auto waiter = [](QCoro::Task<void> t, bool &flag) -> QCoro::Task<void> {
        co_await t;
        flag = true;
    };
    auto running = waiter(std::move(task), finished);
    runUntil([&] { return finished; }, 1e9);
}

// The account side of the live model: --settings FILE (else the standard
// settings), --server URL (else the configured server), --session TOKEN (a
// session already held) and --keyring SERVICE (else the application's).
struct AccountOptions {
    std::optional<QString> settings;
    qsdev::ServerOption server;
    std::optional<QString> keyring;

    static AccountOptions take(qsdev::Args &args)
    {
        // Both commands call this before they test args.malformed, so the shared options have been
        // read by the time the arguments are judged.
        AccountOptions options;
        options.settings = args.option(QStringLiteral("settings"));
        options.server = qsdev::takeServerOption(args);
        options.keyring = args.option(QStringLiteral("keyring"));
        return options;
    }

    // Nothing when the server address is refused (the reason is printed).
    std::unique_ptr<AppModel> model(const QString &command) const
    {
        std::optional<ServerAccess> access;
        // Works on a copy: the token is cleared for the address check alone, while the member
        // keeps it for the write to the secret store below.
        qsdev::ServerOption address = server;
        address.session.reset(); // the session is optional here
        if (!qsdev::serverAccess(command, address, access))
            return nullptr;
        // One store is shared by the client and this function, so a token written here lands where
        // the client looks.
        auto secrets = std::make_shared<KeychainStore>(keyring.value_or(QString::fromLatin1(kSecretService)));
        AccountClient client = AccountClient::live();
        client.secrets = secrets;
        client.deviceName = systemDeviceName();
        if (access) {
            // The address is copied into the callback because the callback outlives access, which
            // is local to this function.
            const QUrl url = access->url;
            client.server = [url] { return std::optional<QUrl>(url); };
        }
        // Written before the model is constructed, so a session given on the command line is in
        // the store when the model starts.
        if (server.session)
            secrets->write(QStringLiteral("session"), server.session->toUtf8());

        AppModel::Collaborators collaborators;
        collaborators.engine = std::make_shared<LiveRecordingEngine>();
        collaborators.environment = CaptureEnvironment::live();
        collaborators.accounts = std::move(client);
        if (settings)
            collaborators.defaults = settingsAt(*settings);
        return std::make_unique<AppModel>(std::move(collaborators));
    }
};

// An account without an email address is shown as signed out.
void printAccountState(const AppModel &model)
{
    const Account &account = model.store()->account();
    qsdev::out() << "account: " << account.email.value_or(QStringLiteral("(signed out)")) << '\n';
}

// qsdev request-link --email ADDRESS [--name NAME] [account options]
int requestLink(const QStringList &arguments)
{
    const QString name = QStringLiteral("request-link");
    qsdev::Args args(arguments);
    const AccountOptions options = AccountOptions::take(args);
    const std::optional<QString> email = args.option(QStringLiteral("email"));
    const std::optional<QString> personName = args.option(QStringLiteral("name"));
    if (args.malformed || !email || !args.positional.isEmpty())
        return qsdev::usageError(name);
    const std::unique_ptr<AppModel> model = options.model(name);
    if (!model)
        return 2;
    waitFor(model->sendSignInLink(*email, personName.value_or(QString())));
    // waitFor returns nothing, so the outcome is read from the sign-in state. Anything but sent or
    // failed is taken to mean that no request went out.
    const SignInState &state = model->signIn();
    // The state's text holds the address when the link was sent and the reason when it failed.
    if (state.kind == SignInState::Kind::sent) {
        qsdev::out() << "A sign-in link was sent to " << state.text << ".\n";
        return 0;
    }
    if (state.kind == SignInState::Kind::failed) {
        qsdev::err() << "qsdev request-link: " << state.text << '\n';
        return 1;
    }
    qsdev::err() << "qsdev request-link: nothing was sent (no server, or no address).\n";
    return 1;
}

// qsdev open-url URL [account options]
int openUrl(const QStringList &arguments)
{
    const QString name = QStringLiteral("open-url");
    qsdev::Args args(arguments);
    const AccountOptions options = AccountOptions::take(args);
    if (args.malformed || args.positional.size() != 1)
        return qsdev::usageError(name);
    const std::unique_ptr<AppModel> model = options.model(name);
    if (!model)
        return 2;
    // Filled by the signal and connected before open(), so a toast raised while the link is
    // handled isn't missed. It holds what the last change left.
    std::optional<ToastMessage> toast;
    QObject::connect(model.get(), &AppModel::toastChanged, [&] { toast = model->toast(); });
    // Taken before the link is opened. Only when both values are the same afterwards and no toast
    // came is the link reported as ignored.
    const SignInState before = model->signIn();
    const int attention = model->attention();
    waitFor(model->open(args.positional.first()));

    // Tested ahead of the toast, so a failed sign-in gives status 1 even if a toast came with it.
    if (model->signIn().kind == SignInState::Kind::failed) {
        qsdev::err() << "qsdev open-url: " << model->signIn().text << '\n';
        return 1;
    }
    if (toast)
        qsdev::out() << toast->text << '\n';
    else if (model->signIn() == before && model->attention() == attention)
        qsdev::out() << "The link was ignored; nothing changed.\n";
    // Printed for an ignored link as well, which also exits with 0.
    printAccountState(*model);
    return 0;
}

// qsdev simulate --record DURATION [--title T] [--state NAME]
int simulate(const QStringList &arguments)
{
    const QString name = QStringLiteral("simulate");
    qsdev::Args args(arguments);
    std::optional<QString> record = args.option(QStringLiteral("record"));
    const std::optional<QString> title = args.option(QStringLiteral("title"));
    const std::optional<QString> stateName = args.option(QStringLiteral("state"));
    if (args.malformed || !record || !args.positional.isEmpty())
        return qsdev::usageError(name);
    if (record->endsWith(QLatin1Char('s')))
        record->chop(1);
    bool ok = false;
    const double seconds = record->toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 3600)
        return qsdev::usageError(name);
    std::optional<SimulatedState> state;
    if (stateName) {
        state = fromRaw<SimulatedState>(*stateName);
        if (!state) {
            qsdev::err() << "qsdev simulate: no simulated state “" << *stateName << "”.\n";
            return 2;
        }
    }

    // Without an engine: the sample library, and nothing stored.
    QTemporaryDir scratch;
    AppModel::Collaborators collaborators;
    collaborators.environment = CaptureEnvironment::live();
    collaborators.defaults = settingsAt(scratch.filePath(QStringLiteral("settings.ini")));
    AppModel model(std::move(collaborators));
    // The test right after startRecording() expects an active recording, so no countdown may come
    // in between.
    model.setCountdownEnabled(false);
    if (state)
        model.setSimulated({*state});
    if (title)
        model.setLectureTitle(*title);
    // Taken before the recording for the "before -> after" line, which shows that a class was
    // added.
    const qsizetype before = model.store()->lectures().size();

    model.startRecording();
    if (!model.isRecordingActive()) {
        qsdev::err() << "qsdev simulate: the recording didn't start"
                     << (model.toast() ? QStringLiteral(": ") + model.toast()->text : QString()) << '\n';
        return 1;
    }
    // Ends when the model's own clock reaches the length or the recording stops by itself. The
    // extra 30 s bound the wait if that clock lags: --record 10 gives up after 40 s.
    runUntil([&] { return model.elapsed() >= seconds || !model.isRecordingActive(); }, seconds + 30);
    // stopRecording() hasn't been called yet, so an inactive recording here ended by itself, as a
    // simulated failure makes it do.
    if (!model.isRecordingActive()) {
        qsdev::out() << "The simulated recording failed after " << model.elapsed() << " s; no class was added.\n";
        return 1;
    }
    model.stopRecording();
    // Looked up straight after the stop, with no event loop in between, unlike app-record, which
    // has to wait for its save.
    const std::optional<Lecture> lecture =
        model.openLectureID() ? model.store()->lecture(*model.openLectureID()) : std::nullopt;
    if (!lecture) {
        qsdev::err() << "qsdev simulate: no class was added\n";
        return 1;
    }
    qsdev::out() << "added: " << lecture->title << " (" << lecture->duration << " s)\n"
                 << "lectures: " << before << " -> " << model.store()->lectures().size() << '\n';
    return 0;
}

// qsdev app-record --seconds N --library DIR [--source ID] [--mic ID] [--title T]
int appRecord(const QStringList &arguments)
{
    const QString name = QStringLiteral("app-record");
    qsdev::Args args(arguments);
    bool secondsOk = false;
    const double seconds = args.option(QStringLiteral("seconds")).value_or(QString()).toDouble(&secondsOk);
    const std::optional<QString> library = args.option(QStringLiteral("library"));
    const std::optional<QString> source = args.option(QStringLiteral("source"));
    const std::optional<QString> mic = args.option(QStringLiteral("mic"));
    const std::optional<QString> title = args.option(QStringLiteral("title"));
    if (args.malformed || !secondsOk || !(seconds > 0) || !library || !args.positional.isEmpty())
        return qsdev::usageError(name);

    // The model keeps its settings beside this run only: the teacher's stay untouched.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        qsdev::err() << "qsdev app-record: no temporary folder for the settings.\n";
        return 1;
    }
    AppModel::Collaborators collaborators;
    collaborators.engine = std::make_shared<LiveRecordingEngine>();
    collaborators.environment = CaptureEnvironment::live();
    collaborators.defaults = settingsAt(scratch.filePath(QStringLiteral("settings.ini")));
    AppModel model(std::move(collaborators));
    model.setOutputFolder(QDir(*library).absolutePath());
    model.setCountdownEnabled(false);
    // The list is refreshed only when a source is named, because the id has to be on offer before
    // it is selected. Otherwise the model's own choice stands.
    if (source) {
        waitFor(model.refreshSources());
        const auto offered = std::find_if(model.sources().begin(), model.sources().end(),
                                          [&](const CaptureSourceInfo &s) { return s.id == *source; });
        if (offered == model.sources().end()) {
            qsdev::err() << "qsdev app-record: " << *source << " isn't offered for recording.\n";
            return 1;
        }
        model.setSelectedSourceID(*source);
    }
    if (mic)
        model.setSelectedMicID(*mic);
    if (title)
        model.setLectureTitle(*title);

    // Prints the model's failure and gives the exit status, so a failed start and a failed save
    // can both end with "return failed()".
    const auto failed = [&] {
        qsdev::err() << "qsdev app-record: " << model.failureTitle() << ": " << model.failureMessage() << '\n';
        return 1;
    };
    model.startRecording();
    // Gives the engine up to 60 s to get past the starting phase; before that, the test for an
    // active recording below would say nothing final.
    runUntil([&] { return !model.phase().is(RecordingPhase::Kind::starting); }, 60);
    if (!model.isRecordingActive()) {
        // A recording that failed has a title and a message of its own. Without a failure, the
        // toast, if there is one, gives the reason.
        if (model.lastRecordingFailed())
            return failed();
        qsdev::err() << "qsdev app-record: the recording didn't start"
                     << (model.toast() ? QStringLiteral(": ") + model.toast()->text : QString()) << '\n';
        return 1;
    }
    qsdev::out() << "recording " << (model.currentSource() ? model.currentSource()->id : QString()) << '\n';
    // Flushed now, since the next output comes only after the recording and its save.
    qsdev::out().flush();

    // Here the time limit is the normal way out; the condition holds early only if the recording
    // ends by itself.
    runUntil([&] { return !model.isRecordingActive(); }, seconds);
    model.stopRecording();
    // The save goes on after stopRecording(). The idle phase marks its end, and it gets up to 120
    // s.
    runUntil([&] { return model.phase().is(RecordingPhase::Kind::idle); }, 120);
    if (!model.phase().is(RecordingPhase::Kind::idle)) {
        qsdev::err() << "qsdev app-record: the save didn't end\n";
        return 1;
    }
    // An idle model says only that the work is over, so success is asked for separately.
    if (model.lastRecordingFailed())
        return failed();
    const std::optional<QUuid> id = model.openLectureID();
    const std::optional<Lecture> lecture = id ? model.store()->lecture(*id) : std::nullopt;
    // The folder is dereferenced below, so a lecture without one is turned down along with a
    // missing lecture.
    if (!lecture || !lecture->folder) {
        qsdev::err() << "qsdev app-record: the saved class isn't in the library\n";
        return 1;
    }
    qsdev::out() << "title: " << lecture->title << '\n'
                 << "duration: " << QString::number(lecture->duration, 'f', 2) << " s\n"
                 << "saved: " << *lecture->folder << '\n';
    return 0;
}

const qsdev::Registration requestLinkCommand{
    {QStringLiteral("request-link"),
     QStringLiteral("--email ADDRESS [--name NAME] [--settings FILE] [--server URL] [--keyring SERVICE]"),
     QStringLiteral("ask for a sign-in link through the live app model, which remembers the request"),
     qsdev::AppKind::Core, requestLink}};

const qsdev::Registration openUrlCommand{
    {QStringLiteral("open-url"),
     QStringLiteral("URL [--settings FILE] [--server URL [--session TOKEN]] [--keyring SERVICE]"),
     QStringLiteral("hand a link such as quillstead://signin?token=… to the live app model"), qsdev::AppKind::Core,
     openUrl}};

const qsdev::Registration simulateCommand{
    {QStringLiteral("simulate"), QStringLiteral("--record DURATION [--title T] [--state NAME]"),
     QStringLiteral("record with the app model built without an engine; each second is a minute of sample class"),
     qsdev::AppKind::Core, simulate}};

const qsdev::Registration appRecordCommand{
    {QStringLiteral("app-record"),
     QStringLiteral("--seconds N --library DIR [--source ID] [--mic ID] [--title T]"),
     QStringLiteral("record a class through the live app model (no countdown) and print its saved folder"),
     qsdev::AppKind::Core, appRecord}};

} // namespace
