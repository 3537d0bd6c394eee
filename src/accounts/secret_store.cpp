// libsecret pulls in GLib, whose headers use "signals" as a name.
#undef signals
#include <libsecret/secret.h>

#include "accounts/secret_store.h"

#include <QMutexLocker>

#include <chrono>
#include <memory>
#include <optional>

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

struct ResultDeleter {
    void operator()(GAsyncResult *result) const { g_object_unref(result); }
};
using ResultPtr = std::unique_ptr<GAsyncResult, ResultDeleter>;

struct ServiceDeleter {
    void operator()(SecretService *service) const { g_object_unref(service); }
};
using ServicePtr = std::unique_ptr<SecretService, ServiceDeleter>;

struct AttributesDeleter {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, AttributesDeleter>;

GError *cancelledError()
{
    return g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled");
}

// One keyring operation, on a main context of this thread's own that stays
// pushed for the operation's life, over a Secret Service connection of its own
// with a fresh transfer session (a shared one keeps a session that the keyring
// may have closed since: gnome-keyring does when a collection is locked or
// unlocked). The connection is closed on that context, which is then run dry,
// so nothing of it is left behind.
class KeyringCall {
public:
    explicit KeyringCall(CancelToken cancel) : cancel_(std::move(cancel)), context_(g_main_context_new())
    {
        g_main_context_push_thread_default(context_);
        const ResultPtr opened =
            await([](GCancellable *cancellable, GAsyncReadyCallback done, gpointer data) {
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, done,
                                    data);
            });
        if (!opened) {
            error_.reset(cancelledError());
            return;
        }
        GError *rawError = nullptr;
        service_.reset(secret_service_open_finish(opened.get(), &rawError));
        error_.reset(rawError);
    }

    ~KeyringCall()
    {
        if (abandoned_) {
            (void)service_.release(); // still in use by the operation left behind
        } else {
            service_.reset();
            while (g_main_context_iteration(context_, FALSE)) {
            }
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    KeyringCall(const KeyringCall &) = delete;
    KeyringCall &operator=(const KeyringCall &) = delete;

    SecretService *service() const { return error_ ? nullptr : service_.get(); }
    ErrorPtr &error() { return error_; }

    // Starts one asynchronous call and waits for its result, looking at the
    // token every 50 ms. A cancelled call is ended through its GCancellable;
    // when libsecret does not end it soon after (a cancelled unlock prompt may
    // never finish), it is left behind on the context, which nothing runs
    // again, and no result comes back.
    template <class Start>
    ResultPtr await(Start start)
    {
        using Clock = std::chrono::steady_clock;
        struct Call {
            GAsyncResult *result = nullptr;
        };
        if (abandoned_ || cancel_.isCancelled())
            return nullptr;
        auto *call = new Call;
        GCancellable *cancellable = g_cancellable_new();
        start(
            cancellable,
            [](GObject *, GAsyncResult *done, gpointer data) {
                static_cast<Call *>(data)->result = G_ASYNC_RESULT(g_object_ref(done));
            },
            call);
        GSource *tick = g_timeout_source_new(50);
        g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tick, context_);
        std::optional<Clock::time_point> giveUpAt;
        while (!call->result) {
            if (cancel_.isCancelled() && !giveUpAt) {
                g_cancellable_cancel(cancellable);
                giveUpAt = Clock::now() + std::chrono::milliseconds(500);
            }
            if (giveUpAt && Clock::now() >= *giveUpAt) {
                abandoned_ = true;
                break;
            }
            g_main_context_iteration(context_, TRUE);
        }
        g_source_destroy(tick);
        g_source_unref(tick);
        if (abandoned_)
            return nullptr; // the call and its cancellable stay with the operation left behind
        g_object_unref(cancellable);
        ResultPtr result(call->result);
        delete call;
        return result;
    }

private:
    CancelToken cancel_;
    GMainContext *context_;
    ServicePtr service_;
    ErrorPtr error_;
    bool abandoned_ = false;
};

AttributesPtr itemAttributes(const QByteArray &service, const QByteArray &key)
{
    return AttributesPtr(secret_attributes_build(itemSchema(), "service", service.constData(), "account",
                                                 key.constData(), nullptr));
}

} // namespace

bool SecretStore::keptOnlyThisRun(const QString &) const { return false; }

std::optional<QByteArray> KeychainStore::read(const QString &key, const CancelToken &cancel) const
{
    {
        SessionValues &session = sessionValues();
        QMutexLocker locker(&session.lock);
        const auto it = session.values.constFind({service, key});
        if (it != session.values.cend())
            return it.value();
    }
    if (cancel.isCancelled())
        return std::nullopt;
    KeyringCall call(cancel);
    SecretService *secrets = call.service();
    if (!secrets)
        return std::nullopt;
    const AttributesPtr attributes = itemAttributes(service.toUtf8(), key.toUtf8());
    const ResultPtr result = call.await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_lookup(secrets, itemSchema(), attributes.get(), cancellable, done, data);
    });
    if (!result)
        return std::nullopt;
    GError *rawError = nullptr;
    ValuePtr value(secret_service_lookup_finish(secrets, result.get(), &rawError));
    ErrorPtr error(rawError);
    if (error || !value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, static_cast<qsizetype>(length));
}

bool KeychainStore::write(const QString &key, const std::optional<QByteArray> &value, const CancelToken &cancel)
{
    const QByteArray keyText = key.toUtf8();
    ErrorPtr error;
    if (cancel.isCancelled()) {
        error.reset(cancelledError());
    } else {
        KeyringCall call(cancel);
        SecretService *secrets = call.service();
        if (!secrets) {
            error = std::move(call.error());
            if (!error)
                error.reset(cancelledError());
        } else {
            const AttributesPtr attributes = itemAttributes(service.toUtf8(), keyText);
            GError *rawError = nullptr;
            if (value) {
                // The store call replaces an item with the same attributes in
                // place, so a failure here leaves the old secret as it was.
                ValuePtr secret(secret_value_new(value->constData(), value->size(), "application/octet-stream"));
                const QByteArray label = "Quillstead " + keyText;
                const ResultPtr result =
                    call.await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer data) {
                        secret_service_store(secrets, itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                             label.constData(), secret.get(), cancellable, done, data);
                    });
                if (result)
                    secret_service_store_finish(secrets, result.get(), &rawError);
                else
                    rawError = cancelledError();
            } else {
                const ResultPtr result =
                    call.await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer data) {
                        secret_service_clear(secrets, itemSchema(), attributes.get(), cancellable, done, data);
                    });
                // Clearing nothing is not an error.
                if (result)
                    secret_service_clear_finish(secrets, result.get(), &rawError);
                else
                    rawError = cancelledError();
            }
            error.reset(rawError);
        }
    }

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

std::optional<QByteArray> MemoryStore::read(const QString &key, const CancelToken &) const
{
    QMutexLocker locker(&lock_);
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    return it.value();
}

bool MemoryStore::write(const QString &key, const std::optional<QByteArray> &value, const CancelToken &)
{
    QMutexLocker locker(&lock_);
    if (value)
        values_.insert(key, *value);
    else
        values_.remove(key);
    return true;
}

} // namespace qs
