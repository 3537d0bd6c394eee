#pragma once

#include <QByteArray>
#include <QString>

namespace qs {

// Writes data to path through a temporary file in the same folder and a rename,
// so the old file stays byte-identical on any failure. Throws FileError.
void writeFileAtomically(const QString &path, const QByteArray &data);

// Reads a whole file; nullopt-like empty result is told apart by the bool.
bool readWholeFile(const QString &path, QByteArray &out, qint64 maxBytes = qint64(1) << 30);

} // namespace qs
