#pragma once

#include "command.h"

#include "library/server_access.h"

#include <optional>

namespace qsdev {

// The "--server URL --session TOKEN" pair shared by the commands that may ask
// the maker's server. Both or neither must be given.
struct ServerOption {
    std::optional<QString> server;
    std::optional<QString> session;
    bool complete() const { return server.has_value() == session.has_value(); }
};

ServerOption takeServerOption(Args &args);

// The access the pair describes (nullopt when neither was given). Prints why
// and returns false when the address is refused.
bool serverAccess(const QString &command, const ServerOption &option, std::optional<qs::ServerAccess> &access);

} // namespace qsdev
