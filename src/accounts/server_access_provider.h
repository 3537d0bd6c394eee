#pragma once

#include "accounts/account_client.h"
#include "library/server_access.h"

#include <QSettings>

#include <functional>

namespace qs {

// The "basicNotesOnly" setting: on only when stored as true; absent or any
// other value reads as off. The first form reads the standard settings anew
// at every call.
bool basicNotesOnlySetting();
bool basicNotesOnlySetting(const QSettings &settings);

// The provider that the notes maker and the reel maker share: nothing while
// basicNotesOnly() is on, else the account client's access (server address
// with the stored session) when both exist. Callable from any thread; never throws.
ServerAccessProvider makeServerAccessProvider(AccountClient accounts,
                                              std::function<bool()> basicNotesOnly = [] { return basicNotesOnlySetting(); });

} // namespace qs
