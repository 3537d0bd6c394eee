/*
 * Provides the appmodel command, which builds an AppModel over a given settings file and can print
 * its state as one "name: value" line after another. The command parses its options, fills in the
 * collaborators, constructs the model, waits for a fresh source list when asked, and dumps last,
 * so the printout reflects each earlier step. The dump takes the model as const and only reads it.
 * An object at the end hands the name, the usage text and the function to qsdev::Registration.
 */
#include "command.h"

#include "app/app_model.h"
#include "capture/recording_engine.h"

#include <QCoroTask>
#include <QJsonDocument>

#include <memory>

namespace {

using namespace qs;

// Words instead of the 1 or 0 that QTextStream would write for a bool.
QString onOff(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An unset optional prints as none, while a set but empty text leaves nothing after the colon, so
// the two can be told apart.
QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("none");
}

void dump(const AppModel &model)
{
    // Each list is preceded by a line with its size, so an empty list still shows up as 0.
    QTextStream &out = qsdev::out();
    out << "live: " << onOff(model.isLive()) << '\n';
    out << "onboardingComplete: " << onOff(model.onboardingComplete()) << '\n';
    out << "libraryFolder: " << model.outputURL() << '\n';
    out << "lectures: " << model.store()->lectures().size() << '\n';
    out << "phase: " << describe(model.phase()) << '\n';
    out << "sidebar: " << rawValue(model.sidebar()) << '\n';
    out << "micLevel: " << model.micLevel() << '\n';
    out << "freeDiskBytes: " << model.freeDiskBytes() << '\n';
    out << "isDiskAlmostFull: " << onOff(model.isDiskAlmostFull()) << '\n';
    out << "needsScreenPermission: " << onOff(model.needsScreenPermission()) << '\n';
    // Goes through allCapturePermissions, so a permission added to that list gets its line here
    // without a change.
    for (const CapturePermission p : allCapturePermissions)
        out << "permission " << rawValue(p) << ": " << permissionStateName(model.permission(p)) << '\n';
    out << "sources: " << model.sources().size() << '\n';
    for (const CaptureSourceInfo &source : model.sources())
        out << "source: " << source.id << " — " << source.name << " (" << source.detail << ")\n";
    out << "microphones: " << model.microphones().size() << '\n';
    for (const MicrophoneInfo &microphone : model.microphones())
        out << "microphone: " << microphone.id << " — " << microphone.name << '\n';
    // Printed apart from the selected ids further down, so a difference between the current and
    // the selected source or microphone can be seen.
    const auto source = model.currentSource();
    out << "currentSource: " << (source ? source->id : QStringLiteral("none")) << '\n';
    const auto microphone = model.currentMicrophone();
    out << "currentMicrophone: " << (microphone ? microphone->id : QStringLiteral("none")) << '\n';
    out << "selectedSourceID: " << optionalText(model.selectedSourceID()) << '\n';
    out << "selectedMicID: " << optionalText(model.selectedMicID()) << '\n';
    out << "defaultScript: " << rawValue(model.defaultScript()) << '\n';
    out << "outputFolder: " << model.outputFolder() << '\n';
    out << "countdownEnabled: " << onOff(model.countdownEnabled()) << '\n';
    out << "webcamEnabled: " << onOff(model.webcamEnabled()) << '\n';
    // The shortcut appears twice: its display text, then its JSON. The compact format keeps it on
    // one line, where the indented one would break the line-by-line output.
    out << "recordShortcut: " << model.recordShortcut().display() << ' '
        << QString::fromUtf8(QJsonDocument(model.recordShortcut().toJson()).toJson(QJsonDocument::Compact)) << '\n';
    out << "speedUpFactor: " << model.speedUpFactor() << '\n';
    out << "captionSize: " << model.captionSize() << '\n';
    out << "basicNotesOnly: " << onOff(model.basicNotesOnly()) << '\n';
    out << "whisperModel: " << rawValue(model.whisperModel()) << " (" << repositoryName(model.whisperModel()) << ")\n";
    out << "burnInCaptions: " << onOff(model.burnInCaptions()) << '\n';
    out << "cutFillers: " << onOff(model.cutFillers()) << '\n';
    out.flush();
}

// Builds the live app model over a settings file; --refresh lists the sources
// first, --sample builds it without an engine.
int appmodel(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const auto settings = args.option(QStringLiteral("settings"));
    const bool wantsDump = args.flag(QStringLiteral("dump"));
    const bool refresh = args.flag(QStringLiteral("refresh"));
    const bool sample = args.flag(QStringLiteral("sample"));
    // --settings is required: without it the command ends here, before a model exists.
    if (args.malformed || !settings || !args.positional.isEmpty())
        return qsdev::usageError(QStringLiteral("appmodel"));

    AppModel::Collaborators collaborators;
    if (!sample)
        collaborators.engine = std::make_shared<LiveRecordingEngine>();
    collaborators.environment = CaptureEnvironment::live();
    // IniFormat makes QSettings take the string as a file path; a lone string argument would be
    // read as an organisation name.
    collaborators.defaults = std::make_shared<QSettings>(*settings, QSettings::IniFormat);
    AppModel model(std::move(collaborators));
    // refreshSources() is a coroutine. waitFor runs an event loop until it has finished, so the
    // dump below sees the refreshed list.
    if (refresh)
        QCoro::waitFor(model.refreshSources());
    if (wantsDump)
        dump(model);
    return 0;
}

// The name is the same text that usageError gets above, so renaming the command means changing
// both.
static qsdev::Registration registration{{QStringLiteral("appmodel"),
                                         QStringLiteral("--settings FILE [--sample] [--refresh] [--dump]"),
                                         QStringLiteral("build the app model over a settings file and print its state"),
                                         qsdev::AppKind::Core, appmodel}};

} // namespace
