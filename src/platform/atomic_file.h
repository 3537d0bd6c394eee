#pragma once

#include <QByteArray>
#include <QString>

namespace qs {

// Writes data to path through a temporary file in the same folder and a rename,
// so the old file stays byte-identical on any failure. Throws FileError.
void writeFileAtomically(const QString &path, const QByteArray &data);

// Reads a whole regular file of at most maxBytes; false for anything else
// (missing, unreadable, larger, or a FIFO, device or socket, which may never end).
bool readWholeFile(const QString &path, QByteArray &out, qint64 maxBytes = qint64(1) << 30);

// The path (links followed) names a regular file. Asking never blocks.
bool isRegularFile(const QString &path);

} // namespace qs
