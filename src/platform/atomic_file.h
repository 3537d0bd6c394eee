#pragma once

#include <QByteArray>
#include <QString>

namespace qs {

// A new file written beside path and renamed over it on commit(), so the old
// file stays byte-identical until the new one is whole on disk. A link at path
// is replaced by the file, never written through. Every failed write, flush,
// sync or rename throws FileError; a writer that is not committed removes its
// temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path);
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;
    ~AtomicFileWriter();

    void write(const char *data, qint64 size);
    void write(const QByteArray &data) { write(data.constData(), data.size()); }
    void commit();

private:
    [[noreturn]] void fail(int error);
    void discard();

    QString path_;
    QString temporary_;
    int fd_ = -1;
};

// Writes data to path with an AtomicFileWriter. Throws FileError.
void writeFileAtomically(const QString &path, const QByteArray &data);

// Reads a whole regular file of at most maxBytes; false for anything else
// (missing, unreadable, larger, or a FIFO, device or socket, which may never end).
bool readWholeFile(const QString &path, QByteArray &out, qint64 maxBytes = qint64(1) << 30);

// The path (links followed) names a regular file. Asking never blocks.
bool isRegularFile(const QString &path);

} // namespace qs
