#pragma once

#include <QString>
#include <exception>
#include <string>

namespace qs {

// The one error convention above the platform wrappers: a failure that carries
// the text a person is shown. Subsystems derive their own kinds from it.
class QsError : public std::exception {
public:
    explicit QsError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    // detail: what a developer needs to know (a library's or the system's own
    // text); it is kept for the log and never shown.
    QsError(QString message, QString detail)
        : message_(std::move(message)), detail_(std::move(detail)), utf8_(message_.toStdString())
    {
    }
    const QString &message() const noexcept { return message_; }
    const QString &detail() const noexcept { return detail_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    QString detail_;
    std::string utf8_;
};

// Thrown when work stops because its owner asked it to. Callers treat it as quiet.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// A file could not be read or written.
class FileError : public QsError {
public:
    using QsError::QsError;
    // A sentence for the errno code of a failed file-system call; detail names
    // the file and keeps the system's own text.
    static FileError fromErrno(int code, const QString &detail);
};

// The sentence shown for a failed write of the file system, by errno code.
QString fileFailureText(int code);

// A JSON document did not have the expected shape, or a value could not be encoded.
class JsonError : public QsError {
public:
    using QsError::QsError;
};

// The text a person is shown for a caught failure: a QsError's message, else
// the fallback (other exceptions carry a library's text, not a sentence).
inline QString userMessage(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const QsError &e) {
        return e.message().isEmpty() ? fallback : e.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace qs
