#include "platform/atomic_file.h"

#include "platform/qs_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

constexpr int kNameAttempts = 16;

FileError failure(const QString &path, int error)
{
    return FileError::fromErrno(error, path);
}

// Short and hidden: the target's own name may already use most of the 255 bytes.
QString temporaryName()
{
    return QStringLiteral(".qs-%1.tmp").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path) : path_(path)
{
    const QDir folder = QFileInfo(path).dir();
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = folder.filePath(temporaryName());
        fd_ = ::open(QFile::encodeName(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt + 1 >= kNameAttempts)) {
            const int error = errno;
            temporary_.clear();
            throw failure(path_, error);
        }
    }
    // A file that is replaced keeps its permissions; a link does not lend its target's.
    struct stat old {};
    if (::lstat(QFile::encodeName(path_).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::write(const char *data, qint64 size)
{
    if (fd_ < 0)
        throw failure(path_, EBADF);
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (written == 0)
            fail(ENOSPC);
        data += written;
        size -= written;
    }
}

void AtomicFileWriter::commit()
{
    if (fd_ < 0)
        throw failure(path_, EBADF);
    // A full disk may only show at the sync (delayed allocation) or the close.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(errno);
    // rename() replaces a link at path itself, and never a folder.
    if (::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(path_).constData()) != 0)
        fail(errno);
    temporary_.clear();
}

void AtomicFileWriter::fail(int error)
{
    discard();
    throw failure(path_, error);
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
}

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    AtomicFileWriter file(path);
    file.write(data);
    file.commit();
}

bool readWholeFile(const QString &path, QByteArray &out, qint64 maxBytes)
{
    // Not blocking: opening a FIFO for reading would wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // Only a regular file ends: a FIFO, a device such as /dev/zero or a socket may not.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return false;
    // The file may grow while it is read: one byte past the cap tells.
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(qint64(info.st_size), maxBytes) + 1));
    qint64 filled = 0;
    while (true) {
        if (filled == data.size()) {
            if (filled > maxBytes)
                return false;
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(filled * 2, 4096))));
        }
        const ssize_t n = ::read(fd, data.data() + filled, std::size_t(data.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return false;
    data.truncate(qsizetype(filled));
    out = std::move(data);
    return true;
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace qs
