/*
 * Turns launch at login on and off by writing or deleting one desktop entry, and keeps a live
 * model's setting equal to the presence of that file. apply changes the file and then reads it
 * back into the model; read only copies from file to model. No state is cached here, so a change
 * made outside the program is seen at the next read.
 */
#include "ui/settings/settings_launch_at_login.h"

#include "app/app_model.h"
#include "ui/settings/settings_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace qs {

QString LaunchAtLogin::standardPath()
{
    // $XDG_CONFIG_HOME when absolute, else ~/.config.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/app.quillstead.Quillstead.desktop"));
}

LaunchAtLogin::LaunchAtLogin(QString path, QString executable)
    : path_(std::move(path)), executable_(std::move(executable))
{
}

// Only presence counts: the contents are not parsed, and a folder at this path is not an entry.
bool LaunchAtLogin::isEnabled() const { return QFileInfo(path_).isFile(); }

std::optional<QString> LaunchAtLogin::setEnabled(bool on) const
{
    if (!on) {
        QFile file(path_);
        // An entry that is already absent counts as success, so turning off twice is no error.
        if (file.exists() && !file.remove())
            return file.errorString();
        return std::nullopt;
    }
    // QSaveFile does not create folders. mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return QStringLiteral("The autostart folder can't be made.");
    // QSaveFile writes to a temporary file and replaces the entry at commit, so a failure leaves
    // an earlier entry whole. A failed write makes commit fail too, which is why write is not
    // checked by itself.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QString program = executable_.isEmpty() ? QCoreApplication::applicationFilePath() : executable_;
    file.write(desktopEntry(program));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString LaunchAtLogin::execArgument(const QString &executable)
{
    // Inside the quotes ", `, $ and \ take a backslash; then the string rule
    // doubles every backslash, and a literal % is written %%.
    QString quoted;
    // The order matters: /opt/a$b first becomes /opt/a\$b, then doubling gives /opt/a\\$b.
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // A raw line break would end the Exec line. These three come after the doubling, or their own
    // backslashes would be doubled as well.
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    quoted.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    quoted.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray LaunchAtLogin::desktopEntry(const QString &executable)
{
    // arg does not scan the text it inserts. A second, chained arg could replace a %1 that came
    // from the path.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quillstead\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executable));
    return text.toUtf8();
}

void LaunchAtLogin::apply(AppModel &model, bool on) const
{
    // A sample model keeps its settings in memory; the desktop's entry is left alone.
    if (!model.isLive()) {
        model.setLaunchAtLogin(on);
        return;
    }
    const std::optional<QString> failure = setEnabled(on);
    // Takes the file's real state rather than on, so a failed change does not show as done.
    model.setLaunchAtLogin(isEnabled());
    if (failure)
        model.show(on ? SettingsPaneTexts::launchOnFailed : SettingsPaneTexts::launchOffFailed, ToastKind::error);
}

void LaunchAtLogin::read(AppModel &model) const
{
    if (!model.isLive())
        return;
    const bool enabled = isEnabled();
    if (model.launchAtLogin() != enabled)
        model.setLaunchAtLogin(enabled);
}

} // namespace qs
