/*
 * Checks the secret stores, both the in-memory one and the one backed by the desktop keyring. A
 * shared set of tests runs against both kinds through the SecretStore interface, with a fresh pair
 * of stores for each test. Separate tests cover what only the keyring store does: replacing an
 * item in place, falling back to memory when there is no session bus, and waiting on a locked
 * keyring. Those last two run themselves again in a child process, because they need an
 * environment the other tests must not share.
 */
#include "accounts/secret_store.h"
#include "qt_print.h"
#include "support/locked_keyring.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using qs::KeychainStore;
using qs::MemoryStore;
using qs::SecretStore;

namespace {

// A keyring service of its own for each test, removed again afterwards.
QString testService()
{
    // The random part gives each call a new name, so entries left by an interrupted run can never
    // be read by a later one.
    return QStringLiteral("app.quillstead.Quillstead.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Matches on the service alone, so one call removes the entries of every account under it.
void clearService(const QString &service)
{
    qstest::runProgram(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("service"), service},
                       10000);
}

// Two stores that must not see each other's values.
struct StorePair {
    std::shared_ptr<SecretStore> first;
    std::shared_ptr<SecretStore> second;
    // Does nothing by default, so TearDown can call it even when SetUp skipped before a pair was
    // made, and for stores that leave nothing behind.
    std::function<void()> cleanUp = [] {};
};

// One parameter of the shared tests. It holds a function and not finished stores, so nothing is
// created when the tests are registered, only when one of them starts.
struct StoreKind {
    const char *name;
    bool needsKeyring;
    std::function<StorePair()> make;
};

// Lives in the same namespace as StoreKind so that GoogleTest finds it by argument lookup and
// prints the kind's name instead of raw bytes.
void PrintTo(const StoreKind &kind, std::ostream *os)
{
    *os << kind.name;
}

class SecretStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The check comes before make, so no keyring store is built outside the test environment.
        // A skip in SetUp also keeps the test body from running.
        if (GetParam().needsKeyring && !qstest::insideTestEnv())
            GTEST_SKIP() << "needs the keyring of scripts/test-env";
        pair = GetParam().make();
    }
    void TearDown() override { pair.cleanUp(); }

    StorePair pair;
};

} // namespace

TEST_P(SecretStoreTest, ReadsWritesAndDeletes)
{
    SecretStore &store = *pair.first;
    EXPECT_EQ(store.read(QStringLiteral("session")), std::nullopt) << "never written";

    EXPECT_TRUE(store.write(QStringLiteral("session"), std::nullopt)) << "deleting nothing is fine";
    EXPECT_EQ(store.read(QStringLiteral("session")), std::nullopt);

    EXPECT_TRUE(store.write(QStringLiteral("session"), QByteArray("first")));
    EXPECT_TRUE(store.write(QStringLiteral("session"), QByteArray("second")));
    EXPECT_EQ(store.read(QStringLiteral("session")), QByteArray("second"));

    // The explicit length keeps the zero byte, which would otherwise end the string after "a". The
    // five bytes also include one that is not valid UTF-8 and a final newline, so a store that
    // treats values as text or trims them fails here.
    const QByteArray binary("a\0b\xff\n", 5);
    EXPECT_TRUE(store.write(QStringLiteral("device"), binary));
    EXPECT_EQ(store.read(QStringLiteral("device")), binary);
    EXPECT_EQ(store.read(QStringLiteral("session")), QByteArray("second")) << "keys never collide";

    // An empty QByteArray still fills the optional, whereas nullopt means delete. The read must
    // keep the two apart: present but empty here, absent after a delete.
    EXPECT_TRUE(store.write(QStringLiteral("account"), QByteArray()));
    ASSERT_TRUE(store.read(QStringLiteral("account")).has_value()) << "an empty value is a write, not a delete";
    EXPECT_TRUE(store.read(QStringLiteral("account"))->isEmpty());

    EXPECT_TRUE(store.write(QStringLiteral("session"), std::nullopt));
    EXPECT_EQ(store.read(QStringLiteral("session")), std::nullopt);
    // Deleting one key must leave the others under the same store alone.
    EXPECT_EQ(store.read(QStringLiteral("device")), binary);
}

TEST_P(SecretStoreTest, StoresDoNotSeeEachOther)
{
    // Both stores use the same key, so only the separation between the stores can keep "one" and
    // "two" apart. The first store is read again after the second write to catch an overwrite.
    EXPECT_TRUE(pair.first->write(QStringLiteral("session"), QByteArray("one")));
    EXPECT_EQ(pair.second->read(QStringLiteral("session")), std::nullopt);
    EXPECT_TRUE(pair.second->write(QStringLiteral("session"), QByteArray("two")));
    EXPECT_EQ(pair.first->read(QStringLiteral("session")), QByteArray("one"));
    EXPECT_EQ(pair.second->read(QStringLiteral("session")), QByteArray("two"));
}

TEST_P(SecretStoreTest, WriteIsSeenFromAnotherThread)
{
    // The join comes before the read, so the two never overlap. What is tested is that a value
    // written on one thread is visible on another, not concurrent access.
    std::thread writer([&] { pair.first->write(QStringLiteral("session"), QByteArray("from a worker")); });
    writer.join();
    EXPECT_EQ(pair.first->read(QStringLiteral("session")), QByteArray("from a worker"));
}

// The last argument builds the test name suffix from the kind, giving names such as
// Stores/SecretStoreTest.ReadsWritesAndDeletes/keyring. GoogleTest needs these suffixes to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Stores, SecretStoreTest,
    ::testing::Values(StoreKind{"memory", false,
                                [] {
                                    return StorePair{std::make_shared<MemoryStore>(), std::make_shared<MemoryStore>()};
                                }},
                      StoreKind{"keyring", true,
                                [] {
                                    const QString a = testService();
                                    const QString b = testService();
                                    // The clean-up copies both service names, because it runs in
                                    // TearDown, long after this function's locals are gone.
                                    return StorePair{std::make_shared<KeychainStore>(a),
                                                     std::make_shared<KeychainStore>(b), [a, b] {
                                                         clearService(a);
                                                         clearService(b);
                                                     }};
                                }}),
    [](const ::testing::TestParamInfo<StoreKind> &info) { return std::string(info.param.name); });

TEST(KeychainStore, ReplacesTheItemInPlace)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    const QString service = testService();
    KeychainStore store(service);
    ASSERT_TRUE(store.write(QStringLiteral("session"), QByteArray("first")));
    ASSERT_TRUE(store.write(QStringLiteral("session"), QByteArray("second")));
    EXPECT_FALSE(store.keptOnlyThisRun(QStringLiteral("session"))) << "the keyring keeps it";

    // Lists all matching items, so an added second item would give a count of 2. The lookup
    // further down returns a single value and could not reveal a duplicate.
    const auto search = qstest::runProgram(
        QStringLiteral("secret-tool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service,
         QStringLiteral("account"), QStringLiteral("session")},
        10000);
    EXPECT_EQ(search.out.count("secret = "), 1) << search.out.toStdString() << search.err.toStdString();
    EXPECT_TRUE(search.out.contains("secret = second"));

    const auto lookup = qstest::runProgram(
        QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("service"), service, QStringLiteral("account"),
         QStringLiteral("session")},
        10000);
    EXPECT_EQ(lookup.out, QByteArray("second"));
    clearService(service);
}

// Runs in a child process whose session bus does not exist.
TEST(KeychainStore, WithoutSecretServiceKeepsValuesInMemoryOnly)
{
    // True only in the child started below. The parent skips this branch, launches the child and
    // judges it by its exit code and output.
    if (qstest::withoutSessionBus()) {
        KeychainStore store(QStringLiteral("app.quillstead.Quillstead.test-nobus"));
        EXPECT_EQ(store.read(QStringLiteral("session")), std::nullopt);
        EXPECT_FALSE(store.keptOnlyThisRun(QStringLiteral("session")));
        // The write returns false because the keyring did not take the value, yet the next read
        // finds it. False here means "not kept beyond this run", not "lost".
        EXPECT_FALSE(store.write(QStringLiteral("session"), QByteArray("kept for now")));
        EXPECT_EQ(store.read(QStringLiteral("session")), QByteArray("kept for now"));
        EXPECT_TRUE(store.keptOnlyThisRun(QStringLiteral("session")));
        EXPECT_FALSE(store.keptOnlyThisRun(QStringLiteral("device")));
        // A second store object for the same service sees the value too, so the memory copy
        // belongs to the process and not to one object.
        EXPECT_EQ(KeychainStore(store.service).read(QStringLiteral("session")), QByteArray("kept for now"));
        // A delete also reports false without a keyring, but it still removes the memory copy and
        // clears the kept-only-this-run state.
        EXPECT_FALSE(store.write(QStringLiteral("session"), std::nullopt));
        EXPECT_EQ(store.read(QStringLiteral("session")), std::nullopt);
        EXPECT_FALSE(store.keptOnlyThisRun(QStringLiteral("session")));
        return;
    }
    // The filter string must equal this test's suite and name. After a rename it would select
    // nothing, and the check for one passed test would fail.
    const qstest::ProcessResult child = qstest::rerunWithoutSessionBus(
        QStringLiteral("KeychainStore.WithoutSecretServiceKeepsValuesInMemoryOnly"), 30000);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, 0) << child.out.toStdString();
    EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.toStdString();
}

// With the keyring locked, a read waits on the unlock prompt until its token
// is cancelled, then reads as absent; once unlocked the item reads again.
TEST(KeychainStore, ALockedKeyringWaitsUntilCancelled)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    // Locks a keyring, so it first moves to one of its own. The outer process returns here, and
    // the rest runs only in the inner one.
    if (!qstest::insideOwnKeyring()) {
        const auto run = qstest::runInOwnKeyring(QStringLiteral("KeychainStore.ALockedKeyringWaitsUntilCancelled"));
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
        return;
    }
    KeychainStore store(testService());
    // Stored while the keyring is open, so that the later read has a real item to wait for.
    ASSERT_TRUE(store.write(QStringLiteral("session"), QByteArray("locked away")));
    ASSERT_TRUE(qstest::LoginKeyring::lock());

    qs::CancelSource cancel;
    // Atomic because this thread looks at it while the reader may be setting it. The result itself
    // is plain, since it is not looked at until after the join.
    std::atomic<bool> done{false};
    // Starts with a value, so the nullopt expected later can only have been put there by the read.
    std::optional<QByteArray> read = QByteArray("unset");
    std::thread reader([&] {
        read = store.read(QStringLiteral("session"), cancel.token());
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Half a second without finishing shows that the read is blocked on the prompt and does not
    // report the item as absent straight away.
    EXPECT_FALSE(done) << "the read waits on the prompt";
    const auto cancelledAt = std::chrono::steady_clock::now();
    cancel.cancel();
    reader.join();
    // Measured from the cancel call and not from the start, so the half-second wait above does not
    // count against the two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(2));
    EXPECT_EQ(read, std::nullopt);

    QString error;
    ASSERT_TRUE(qstest::LoginKeyring::unlock(&error)) << error.toStdString();
    // The cancelled read returned nullopt although the item existed. Reading it now shows that
    // neither the item nor the store was harmed by that.
    EXPECT_EQ(store.read(QStringLiteral("session")), QByteArray("locked away"));
}
