#pragma once

#include "platform/cancel_token.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace qs {

// Small named secrets of the signed-in teacher. Absence and a failed read look
// the same; a write says whether the store kept the value. A store may wait on
// its owner (a locked keyring asks for its password), so neither call belongs
// on the GUI thread; a cancelled token ends the wait, as a failure.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored bytes, or nothing when none are stored or the store fails.
    virtual std::optional<QByteArray> read(const QString &key, const CancelToken &cancel = {}) const = 0;
    // Stores value under key, replacing what was there; no value deletes the key.
    // A failed write leaves what was stored before in place.
    virtual bool write(const QString &key, const std::optional<QByteArray> &value, const CancelToken &cancel = {}) = 0;
    // True when the value under key lives only in this process: the store
    // could not keep it, so it is gone at the next launch.
    virtual bool keptOnlyThisRun(const QString &key) const;
};

// The desktop keyring over the Secret Service: one item per key, with the
// attributes "service" (this store's service) and "account" (the key). When no
// Secret Service answers, the values of this session are kept in memory only
// (never in a file) and the write reports failure. A locked collection is
// unlocked the desktop's way (its password prompt), for as long as that takes
// or until the token is cancelled.
class KeychainStore final : public SecretStore {
public:
    explicit KeychainStore(QString service) : service(std::move(service)) {}

    std::optional<QByteArray> read(const QString &key, const CancelToken &cancel = {}) const override;
    bool write(const QString &key, const std::optional<QByteArray> &value, const CancelToken &cancel = {}) override;
    // A value the keyring refused; asks nothing of the keyring.
    bool keptOnlyThisRun(const QString &key) const override;

    const QString service;
};

// Keeps the values for the life of the object; safe to share between threads.
class MemoryStore final : public SecretStore {
public:
    MemoryStore() = default;

    std::optional<QByteArray> read(const QString &key, const CancelToken &cancel = {}) const override;
    bool write(const QString &key, const std::optional<QByteArray> &value, const CancelToken &cancel = {}) override;

private:
    mutable QMutex lock_;
    QHash<QString, QByteArray> values_;
};

} // namespace qs
