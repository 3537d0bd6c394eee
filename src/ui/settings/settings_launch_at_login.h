#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qs {

class AppModel;

// The desktop's autostart entry that opens Quillstead at login
// ("autostart/app.quillstead.Quillstead.desktop" in the user's configuration
// folder, $XDG_CONFIG_HOME or ~/.config). The setting is on while the entry exists.
class LaunchAtLogin {
public:
    static QString standardPath();

    LaunchAtLogin(QString path = standardPath(), QString executable = QString());

    const QString &path() const { return path_; }
    bool isEnabled() const;
    // Writes or removes the entry; the reason on failure, none on success.
    std::optional<QString> setEnabled(bool on) const;

    // The entry's text for the program at executable.
    static QByteArray desktopEntry(const QString &executable);
    // The program path as the Exec key takes it: quoted, with the characters
    // the key reserves escaped.
    static QString execArgument(const QString &executable);

    // Turns a live model's setting and the entry on or off together; a
    // failure leaves the setting as the entry is and shows an error toast. A
    // sample model only takes the value.
    void apply(AppModel &model, bool on) const;
    // A live model's setting as the entry is.
    void read(AppModel &model) const;

private:
    QString path_;
    QString executable_; // empty: the running program
};

} // namespace qs
