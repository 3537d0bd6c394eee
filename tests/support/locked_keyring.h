#pragma once

#include "support/test_support.h"

#include <QString>

namespace qstest {

// Runs this test program again, for the one test named, in a session bus and
// gnome-keyring of its own (unlocked with the password "qs-test"), so that a
// test may lock the keyring without holding up the tests beside it. True
// inside that run: the test body goes there.
bool insideOwnKeyring();
ProcessResult runInOwnKeyring(const QString &test, int timeoutMs = 60000);

// The login collection of the session's gnome-keyring, locked and unlocked
// without a prompt (gnome-keyring's master-password calls). While it is
// locked, a lookup of an item in it waits on the desktop's unlock prompt.
class LoginKeyring {
public:
    static bool lock();
    static bool unlock(QString *error = nullptr);
    static bool isLocked();
};

} // namespace qstest
