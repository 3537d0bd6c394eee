#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace qs {

// What a save dialog is asked to show.
struct SaveFileRequest {
    QString title;
    QString acceptLabel;
    QString message;      // a line of text above the buttons; none when empty
    QStringList filters;  // name filters, as QFileDialog takes them
    QString suffix;       // added to a typed name without it ("mp4")
    QString proposedName; // file name only
    QString startFolder;  // absolute; empty: the home folder
};
// Asks for a file to write and answers the callback with its absolute path, or
// none when the dialog is cancelled. The real one is window-modal and returns at once.
using SaveFileChooser =
    std::function<void(QWidget *owner, const SaveFileRequest &request, std::function<void(std::optional<QString>)> done)>;
// A non-native save dialog opened window-modal on the owner's window.
SaveFileChooser standardSaveFileChooser();

// A row of plain text under the fields of a non-native file dialog.
void addDialogMessage(QFileDialog *dialog, const QString &message);

// A non-native file dialog on the owner's window (none: top level) that
// deletes itself when it closes.
QFileDialog *makeFileDialog(QWidget *owner, const QString &title, const QString &start);
// Opens dialog window-modal with message under its fields and answers done
// once: the first chosen path, or none when cancelled. An owner that goes
// away first hears nothing.
void openFileDialog(QFileDialog *dialog, QWidget *owner, const QString &message,
                    std::function<void(std::optional<QString>)> done);

} // namespace qs
