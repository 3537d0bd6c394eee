/*
 * Turns errno codes from failed saves into sentences for the user, with one sentence for codes
 * that call for the same advice, and pairs it with the system's own text in a FileError.
 */
#include "platform/qs_error.h"

#include <cerrno>
#include <cstring>

namespace qs {

QString fileFailureText(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Your computer ran out of space while saving. Free some space and retry.");
    case EROFS:
        return QStringLiteral("The folder is read-only, so nothing can be saved there.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Quillstead isn't allowed to save in this folder.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder isn't there any more.");
    case EISDIR:
        return QStringLiteral("A folder has the name the file needs.");
    default:
        return QStringLiteral("The file couldn't be saved.");
    }
}

FileError FileError::fromErrno(int code, const QString &detail)
{
    // strerror may reuse its buffer, so the text is copied into a QString at once. An empty detail
    // leaves out the ": " separator.
    const QString system = QString::fromLocal8Bit(std::strerror(code));
    return FileError(fileFailureText(code), detail.isEmpty() ? system : detail + QStringLiteral(": ") + system);
}

} // namespace qs
