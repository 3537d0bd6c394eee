#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace qs {

// Coalesces a view's refreshes: any number of requests in one event-loop turn
// give one refresh, run on the next turn. The gate is a child of its owner, so
// a refresh never runs after the owner is gone.
class RefreshGate : public QObject {
    Q_OBJECT
public:
    RefreshGate(QObject *owner, std::function<void()> refresh);

    bool isPending() const { return pending_; }
    // Runs a pending refresh now, for code that must see the result at once.
    void flush();

    // Requests a refresh whenever sender emits signal.
    template <typename Sender, typename Signal>
    void watch(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &RefreshGate::request);
    }

public slots:
    void request();

private:
    void run();

    std::function<void()> refresh_;
    bool pending_ = false;
};

// The last state a view presented: update() answers whether the new state
// differs, so a refresh that changes nothing touches no widget.
template <typename State>
class Presented {
public:
    bool update(const State &state)
    {
        if (last_ && *last_ == state)
            return false;
        last_ = state;
        return true;
    }
    void reset() { last_.reset(); }
    const std::optional<State> &last() const { return last_; }

private:
    std::optional<State> last_;
};

} // namespace qs
