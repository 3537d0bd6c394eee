/*
 * Gives the makers of notes and reels their server access: each call of the provider asks the
 * setting first, and the account client only when that is off.
 */
#include "accounts/server_access_provider.h"

#include "platform/stored_setting.h"

#include <QSettings>

namespace qs {

bool basicNotesOnlySetting()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillstead"),
                       QStringLiteral("Quillstead"));
    return basicNotesOnlySetting(settings);
}

bool basicNotesOnlySetting(const QSettings &settings)
{
    return storedBool(settings.value(QStringLiteral("basicNotesOnly"))).value_or(false);
}

ServerAccessProvider makeServerAccessProvider(AccountClient accounts, std::function<bool()> basicNotesOnly)
{
    return [accounts = std::move(accounts), basicNotesOnly = std::move(basicNotesOnly)]() -> std::optional<ServerAccess> {
        // An exception from either callable ends as no access, the same answer as a missing
        // session.
        try {
            if (basicNotesOnly())
                return std::nullopt;
            return accounts.access();
        } catch (...) {
            return std::nullopt;
        }
    };
}

} // namespace qs
