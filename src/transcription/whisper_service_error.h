/*
 * Carries why a movie's sound couldn't be used, as a kind for code and a sentence for people.
 */
#pragma once

#include "platform/qs_error.h"

namespace qs {

// The failures of reading a movie's sound.
class WhisperServiceError : public QsError {
public:
    enum class Kind { noSound, unreadable };

    // description must stay static: it runs before the base class is constructed.
    explicit WhisperServiceError(Kind kind) : QsError(description(kind)), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }
    static QString description(Kind kind);

    friend bool operator==(const WhisperServiceError &a, const WhisperServiceError &b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace qs
