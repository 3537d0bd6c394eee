#pragma once

#include "accounts/account_client.h"
#include "library/server_access.h"

#include <functional>

namespace qs {

// The "basicNotesOnly" setting, read anew at every call.
bool basicNotesOnlySetting();

// The provider that the notes maker and the reel maker share: nothing while
// basicNotesOnly() is on, else the account client's access (server address
// with the stored session) when both exist. Callable from any thread; never throws.
ServerAccessProvider makeServerAccessProvider(AccountClient accounts,
                                              std::function<bool()> basicNotesOnly = basicNotesOnlySetting);

} // namespace qs
