/*
 * Takes the shared server options out of a command's arguments and, in a second step, turns them
 * into an access object.
 */
#include "server_option.h"

#include "accounts/account_client.h"

namespace qsdev {

ServerOption takeServerOption(Args &args)
{
    ServerOption option;
    option.server = args.option(QStringLiteral("server"));
    option.session = args.option(QStringLiteral("session"));
    return option;
}

bool serverAccess(const QString &command, const ServerOption &option, std::optional<qs::ServerAccess> &access)
{
    // Cleared first, so a refused address can't leave the caller with an earlier access. Having no
    // server option is a success with no access.
    access.reset();
    if (!option.server)
        return true;
    const std::optional<QUrl> url = qs::serverAddress(*option.server, QString());
    if (!url) {
        err() << "qsdev " << command << ": the server address must be https, or plain http to this computer.\n";
        return false;
    }
    access = qs::ServerAccess(*url, option.session.value_or(QString()));
    return true;
}

} // namespace qsdev
