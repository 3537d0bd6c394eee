#pragma once

#include "platform/cancel_token.h"
#include "platform/qs_error.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Ownership of PulseAudio handles. Contexts, streams and operations are
// reference-counted: a handle is made either by adopting a reference the
// caller already owns (what the pa_*_new functions return) or by retaining a
// new one; nothing adds a reference implicitly.
namespace qs::pulse {

// A failure of the sound server or of the connection, with PulseAudio's text.
class PulseError : public QsError {
public:
    using QsError::QsError;
};

template <class T, void (*Unref)(T *), T *(*Ref)(T *)>
class Handle {
public:
    Handle() = default;
    static Handle adopt(T *raw) noexcept { return Handle(raw); }
    static Handle retain(T *raw) noexcept { return Handle(raw ? Ref(raw) : nullptr); }

    Handle(Handle &&other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.raw_, nullptr));
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(nullptr); }

    T *get() const noexcept { return raw_; }
    explicit operator bool() const noexcept { return raw_ != nullptr; }
    void reset() noexcept { reset(nullptr); }

private:
    explicit Handle(T *raw) noexcept : raw_(raw) {}
    void reset(T *raw) noexcept
    {
        if (raw_)
            Unref(raw_);
        raw_ = raw;
    }
    T *raw_ = nullptr;
};

using Context = Handle<pa_context, pa_context_unref, pa_context_ref>;
using Stream = Handle<pa_stream, pa_stream_unref, pa_stream_ref>;
using Operation = Handle<pa_operation, pa_operation_unref, pa_operation_ref>;

struct MainloopDeleter {
    void operator()(pa_mainloop *m) const noexcept { pa_mainloop_free(m); }
};
using Mainloop = std::unique_ptr<pa_mainloop, MainloopDeleter>;

// One capture source of the sound server.
struct SourceInfo {
    std::string name;        // unique, stable identifier
    std::string description; // the name a person reads
    bool isMonitor = false;  // the sound of an output, not a microphone
};

// Opening format of a record stream.
struct RecordFormat {
    int sampleRate = 48000;
    int channels = 1;
    // Bytes the server hands over at a time (about 21 ms of 48 kHz 16-bit mono).
    std::uint32_t fragmentBytes = 2048;
};

using Clock = std::chrono::steady_clock;

// A connected record stream; disconnected when it goes.
class RecordStream {
public:
    using Reader = std::function<void(const std::int16_t *samples, std::size_t count)>;

    RecordStream() = default;
    RecordStream(RecordStream &&) noexcept = default;
    RecordStream &operator=(RecordStream &&other) noexcept;
    ~RecordStream();

    pa_stream *get() const noexcept { return stream_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(stream_); }
    bool isBroken() const;

private:
    friend class Client;
    void disconnect() noexcept;

    Stream stream_;
    std::unique_ptr<Reader> reader_; // the stream's callback data points here
};

// A connection to the sound server driven by its own (non-threaded) main
// loop. The owner's thread runs the loop, either through the blocking waits
// below or through iterate(). Not thread-safe, except wakeup().
class Client {
public:
    // Connects and waits until the context is ready. Throws PulseError when the
    // server can't be reached or the timeout passes; Cancelled on the token.
    static Client connect(const char *applicationName, CancelToken token = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

    Client(Client &&) noexcept = default;
    Client &operator=(Client &&) noexcept;
    ~Client();

    pa_context *context() const noexcept { return context_.get(); }
    pa_mainloop *mainloop() const noexcept { return mainloop_.get(); }

    // Runs the loop once; with Block::yes waits until something happens or
    // wakeup() is called. Throws PulseError when the connection is lost.
    enum class Block { no, yes };
    void iterate(Block block);
    // Wakes a blocking iterate() from any thread.
    void wakeup() noexcept;

    // Runs the loop until done() is true. Leaves on done; throws PulseError when
    // the context fails or terminates or the deadline passes, Cancelled on the token.
    void waitUntil(const std::function<bool()> &done, CancelToken token, Clock::time_point deadline);
    // Waits until the operation is done; throws PulseError when it is cancelled
    // (which the server does when the connection goes away).
    void wait(Operation operation, CancelToken token, Clock::time_point deadline);

    std::vector<SourceInfo> sources(CancelToken token = {});
    // The server's default source; none when it names none.
    std::optional<std::string> defaultSourceName(CancelToken token = {});
    // The source of that name; none when there is no such source.
    std::optional<SourceInfo> source(const std::string &name, CancelToken token = {});

    // Opens a record stream of signed 16-bit samples on a source (the default
    // one when device is empty) and waits until it runs. onData gets each
    // fragment inside iterate(). The stream must go before this client.
    // Throws PulseError.
    RecordStream record(const std::string &device, RecordFormat format, RecordStream::Reader onData,
                        CancelToken token = {});

    std::string lastError() const;

private:
    Client() = default;
    void throwIfBroken() const;
    Clock::time_point defaultDeadline() const { return Clock::now() + timeout_; }

    Mainloop mainloop_;
    Context context_;
    std::chrono::milliseconds timeout_{5000};
};

// True when a sound server answers and offers at least one source that isn't
// the monitor of an output.
bool hasMicrophone(std::chrono::milliseconds timeout = std::chrono::seconds(2));

} // namespace qs::pulse
