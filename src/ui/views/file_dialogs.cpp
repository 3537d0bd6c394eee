/*
 * Builds Qt's own file dialogs and turns their outcome into a single callback. A dialog is made
 * first, then given its modes, filters and labels, and opened last, which adds the message row and
 * connects the answer. Nothing here blocks: the callback runs later, from the dialog's finished
 * signal.
 */
#include "ui/views/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include <memory>

namespace qs {

void addDialogMessage(QFileDialog *dialog, const QString &message)
{
    if (message.isEmpty())
        return;
    // A dialog not laid out as a grid goes without the message.
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    if (!grid)
        return;
    auto *label = new QLabel(message, dialog);
    // Keeps markup characters in the message from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // rowCount is one past the last row, so the label gets a new row across all columns.
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

QFileDialog *makeFileDialog(QWidget *owner, const QString &title, const QString &start)
{
    auto *dialog = new QFileDialog(owner ? owner->window() : nullptr, title, start);
    // The dialog owns its own end, so callers must not delete it or keep the pointer past closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

void openFileDialog(QFileDialog *dialog, QWidget *owner, const QString &message,
                    std::function<void(std::optional<QString>)> done)
{
    dialog->setWindowModality(Qt::WindowModal);
    addDialogMessage(dialog, message);
    // Tells an owner since destroyed from a call made with no owner, which still gets its answer.
    QPointer<QWidget> guard(owner);
    // Shared because the handler can't change its own captures; it stops a second finished signal
    // from answering again.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, guard, owner, answered, done = std::move(done)](int result) {
                         if (*answered || (owner && !guard))
                             return;
                         *answered = true;
                         const QStringList files = dialog->selectedFiles();
                         if (result == QDialog::Accepted && !files.isEmpty())
                             done(files.first());
                         else
                             done(std::nullopt);
                     });
    dialog->open();
}

SaveFileChooser standardSaveFileChooser()
{
    return [](QWidget *owner, const SaveFileRequest &request, std::function<void(std::optional<QString>)> done) {
        const QString folder = request.startFolder.isEmpty() ? QDir::homePath() : request.startFolder;
        QFileDialog *dialog = makeFileDialog(owner, request.title, QDir(folder).filePath(request.proposedName));
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        if (!request.filters.isEmpty())
            dialog->setNameFilters(request.filters);
        if (!request.suffix.isEmpty())
            dialog->setDefaultSuffix(request.suffix);
        if (!request.acceptLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
        openFileDialog(dialog, owner, request.message, std::move(done));
    };
}

} // namespace qs
