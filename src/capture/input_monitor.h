#pragma once

#include "capture/input_event.h"

#include <functional>
#include <memory>

namespace qs {

// Listens, without changing anything, to the pointer, pen, scroll and key-down
// activity of the X session (XInput2 raw events on a connection and thread of
// its own) and hands each event to the handler on that thread. Which key was
// pressed never leaves this class: a key event carries only its time.
class InputMonitor {
public:
    using Handler = std::function<void(const RawInput &)>;

    explicit InputMonitor(Handler handler);
    ~InputMonitor(); // stops a running monitor

    InputMonitor(const InputMonitor &) = delete;
    InputMonitor &operator=(const InputMonitor &) = delete;

    // True once events flow. False, with nothing created, where there is no X
    // session (Wayland, no display) or the server lacks XInput 2.
    bool start();
    // Ends the thread and closes the connection; harmless when not running.
    void stop();
    bool isRunning() const { return live_ != nullptr; }

    // Seconds of the monotonic clock: the host time of the capture subsystem.
    static double hostSeconds();

private:
    struct Live;
    Handler handler_;
    std::unique_ptr<Live> live_;
};

} // namespace qs
