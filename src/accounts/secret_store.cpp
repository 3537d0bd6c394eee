// libsecret pulls in GLib, whose headers use "signals" as a name.
#undef signals
#include <libsecret/secret.h>

#include "accounts/secret_store.h"

#include <QMutexLocker>

#include <memory>

namespace qs {
namespace {

const SecretSchema *itemSchema()
{
    static const SecretSchema schema = {
        "app.quillstead.Quillstead.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

struct ErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ValueDeleter {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

// Values that the keyring could not take during this session, by service and
// key; no value marks a deletion that the keyring refused. Shared by every
// store of the process, since stores are plain values.
struct SessionValues {
    QMutex lock;
    QHash<QPair<QString, QString>, std::optional<QByteArray>> values;
};

SessionValues &sessionValues()
{
    static SessionValues values;
    return values;
}

} // namespace

bool SecretStore::keptOnlyThisRun(const QString &) const { return false; }

std::optional<QByteArray> KeychainStore::read(const QString &key) const
{
    {
        SessionValues &session = sessionValues();
        QMutexLocker locker(&session.lock);
        const auto it = session.values.constFind({service, key});
        if (it != session.values.cend())
            return it.value();
    }
    const QByteArray serviceText = service.toUtf8();
    const QByteArray keyText = key.toUtf8();
    GError *rawError = nullptr;
    ValuePtr value(secret_password_lookup_binary_sync(itemSchema(), nullptr, &rawError, "service",
                                                      serviceText.constData(), "account", keyText.constData(),
                                                      nullptr));
    ErrorPtr error(rawError);
    if (error || !value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, static_cast<qsizetype>(length));
}

bool KeychainStore::write(const QString &key, const std::optional<QByteArray> &value)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray keyText = key.toUtf8();
    GError *rawError = nullptr;
    if (value) {
        // The store call replaces an item with the same attributes in place, so
        // a failure here leaves the old secret as it was.
        ValuePtr secret(secret_value_new(value->constData(), value->size(), "application/octet-stream"));
        const QByteArray label = "Quillstead " + keyText;
        secret_password_store_binary_sync(itemSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.get(),
                                          nullptr, &rawError, "service", serviceText.constData(), "account",
                                          keyText.constData(), nullptr);
    } else {
        // Clearing nothing is not an error.
        secret_password_clear_sync(itemSchema(), nullptr, &rawError, "service", serviceText.constData(), "account",
                                   keyText.constData(), nullptr);
    }
    ErrorPtr error(rawError);

    SessionValues &session = sessionValues();
    QMutexLocker locker(&session.lock);
    if (error) {
        session.values.insert({service, key}, value);
        return false;
    }
    session.values.remove({service, key});
    return true;
}

bool KeychainStore::keptOnlyThisRun(const QString &key) const
{
    SessionValues &session = sessionValues();
    QMutexLocker locker(&session.lock);
    const auto it = session.values.constFind({service, key});
    return it != session.values.cend() && it.value().has_value();
}

std::optional<QByteArray> MemoryStore::read(const QString &key) const
{
    QMutexLocker locker(&lock_);
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    return it.value();
}

bool MemoryStore::write(const QString &key, const std::optional<QByteArray> &value)
{
    QMutexLocker locker(&lock_);
    if (value)
        values_.insert(key, *value);
    else
        values_.remove(key);
    return true;
}

} // namespace qs
