#include "platform/atomic_file.h"

#include "platform/qs_error.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>

namespace qs {

namespace {

// The failure of a save file, told by the errno code its last call left (a
// full disk is known by the device's error alone).
FileError failure(const QFileDevice &file, int code, const QString &path)
{
    if (file.error() == QFileDevice::ResourceError)
        code = ENOSPC;
    return FileError::fromErrno(code, path);
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // QSaveFile falls back to writing in place when it cannot make a temporary
    // file beside the target; that would break the promise of an intact old file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file, errno, path);
    if (file.write(data) != data.size()) {
        const FileError error = failure(file, errno, path);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw failure(file, errno, path);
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
