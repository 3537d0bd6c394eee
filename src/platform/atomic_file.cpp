#include "platform/atomic_file.h"

#include "platform/qs_error.h"

#include <QFile>
#include <QSaveFile>

namespace qs {

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // QSaveFile falls back to writing in place when it cannot make a temporary
    // file beside the target; that would break the promise of an intact old file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, file.errorString()));
    if (file.write(data) != data.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, why));
    }
    if (!file.commit())
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, file.errorString()));
}

bool readWholeFile(const QString &path, QByteArray &out, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > maxBytes)
        return false;
    out = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace qs
