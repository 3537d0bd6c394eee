#pragma once

#include "platform/qs_error.h"

#include <stop_token>

namespace qs {

// A read-only view of a stop request, passed into every long operation.
// A default token is never cancelled.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(std::stop_token token) : token_(std::move(token)) {}

    bool isCancelled() const noexcept { return token_.stop_requested(); }
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw Cancelled();
    }
    const std::stop_token &stopToken() const noexcept { return token_; }

private:
    std::stop_token token_;
};

// The owner's side: hands out tokens and cancels them.
class CancelSource {
public:
    CancelToken token() const { return CancelToken(source_.get_token()); }
    void cancel() noexcept { source_.request_stop(); }
    bool isCancelled() const noexcept { return source_.stop_requested(); }

private:
    std::stop_source source_;
};

} // namespace qs
