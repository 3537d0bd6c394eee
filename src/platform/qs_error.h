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
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Thrown when work stops because its owner asked it to. Callers treat it as quiet.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// A file could not be read or written. The text is the file system's own.
class FileError : public QsError {
public:
    using QsError::QsError;
};

// A JSON document did not have the expected shape, or a value could not be encoded.
class JsonError : public QsError {
public:
    using QsError::QsError;
};

// The text a person is shown for a caught failure: a QsError's message, another
// exception's what(), else the fallback.
inline QString userMessage(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const QsError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return fallback;
}

} // namespace qs
