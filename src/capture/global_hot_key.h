#pragma once

#include "capture/record_shortcut.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace qs {

// The system-wide record shortcut: a key grab on the X root window (with the
// Caps Lock and Num Lock variants) on a connection of its own, whose presses
// run the action on the main thread. Main thread only.
class GlobalHotKey final : public QObject {
public:
    explicit GlobalHotKey(std::function<void()> action, QObject *parent = nullptr);
    ~GlobalHotKey() override; // removes the grab

    // Removes the current grab first, then grabs shortcut. True when the asked
    // state was reached: none gives true, an invalid or refused shortcut false.
    // After a refusal the shortcut that was registered last is registered
    // again, and restoredShortcut() names it.
    bool registerShortcut(const std::optional<RecordShortcut> &shortcut);

    std::optional<RecordShortcut> registeredShortcut() const { return current_; }
    // What the last call registered again after its shortcut was refused.
    std::optional<RecordShortcut> restoredShortcut() const { return restored_; }

private:
    struct Connection;
    bool ensureConnection();
    bool grab(const RecordShortcut &shortcut);
    void ungrab();
    void readEvents();

    std::function<void()> action_;
    std::unique_ptr<Connection> connection_;
    QSocketNotifier *notifier_ = nullptr;
    std::optional<RecordShortcut> current_;
    std::optional<RecordShortcut> lastRegistered_;
    std::optional<RecordShortcut> restored_;
};

} // namespace qs
