/*
 * Implements the account command on top of the account client. The options are read first, then
 * they adjust a live client by replacing its server or its secret store, and finally the first
 * positional argument picks the one request to make. Each action prints its result and returns 0,
 * and anything that matches no action ends as a usage error.
 */
#include "command.h"

#include "accounts/account_client.h"

namespace {

void printAccount(const qs::Account &account)
{
    // Missing values print as placeholders, so both lines always appear.
    qsdev::out() << "email: " << account.email.value_or(QStringLiteral("(signed out)")) << '\n'
                 << "name: " << account.name.value_or(QStringLiteral("(none)")) << '\n';
}

int account(const QStringList &arguments)
{
    const QString name = QStringLiteral("account");
    qsdev::Args args(arguments);
    // Options are read before the action is known, so one that the action doesn't use is accepted
    // and has no effect.
    const std::optional<QString> server = args.option(QStringLiteral("server"));
    const std::optional<QString> email = args.option(QStringLiteral("email"));
    const std::optional<QString> personName = args.option(QStringLiteral("name"));
    const std::optional<QString> token = args.option(QStringLiteral("token"));
    const std::optional<QString> keyring = args.option(QStringLiteral("keyring"));
    if (args.malformed || args.positional.isEmpty())
        return qsdev::usageError(name);
    const QString action = args.positional.takeFirst();

    qs::AccountClient client = qs::AccountClient::live();
    if (server) {
        const std::optional<QUrl> url = qs::serverAddress(*server, QString());
        if (!url) {
            qsdev::err() << "qsdev account: the server address must be https, or plain http to this computer.\n";
            return 2;
        }
        // Captures the address by value because url ends with this block while the client goes on
        // using the function.
        client.server = [url] { return url; };
    }
    if (keyring)
        client.secrets = std::make_shared<qs::KeychainStore>(*keyring);
    const qs::CancelToken cancel = qsdev::interruptToken();

    // The action matches only with its required option and no left-over arguments; request-link
    // without --email falls through to the usage error.
    if (action == QLatin1String("request-link") && email && args.positional.isEmpty()) {
        client.requestLink(*email, personName.value_or(QString()), cancel);
        qsdev::out() << "A sign-in link was sent to " << *email << ".\n";
        return 0;
    }
    if (action == QLatin1String("sign-in") && token && args.positional.isEmpty()) {
        printAccount(client.signIn(*token, cancel));
        return 0;
    }
    if (action == QLatin1String("show") && args.positional.isEmpty()) {
        printAccount(client.account(cancel));
        return 0;
    }
    if (action == QLatin1String("set-name") && args.positional.size() == 1) {
        printAccount(client.setName(args.positional.first(), cancel));
        return 0;
    }
    if (action == QLatin1String("sign-out") && args.positional.isEmpty()) {
        client.signOut(cancel);
        qsdev::out() << "Signed out.\n";
        return 0;
    }
    return qsdev::usageError(name);
}

// A file-scope object, so constructing it at program start is what hands the command's name, help
// text and function over.
const qsdev::Registration registration{{
    QStringLiteral("account"),
    QStringLiteral("[--server URL] [--keyring SERVICE] request-link --email ADDRESS [--name NAME] | sign-in --token TOKEN | show | "
                   "set-name NAME | sign-out"),
    QStringLiteral("signs in to the maker's server with a mailed token and shows or changes the account; the "
                   "session is kept in the keyring (under SERVICE, app.quillstead.Quillstead by default)"),
    qsdev::AppKind::Core,
    account,
}};

} // namespace
