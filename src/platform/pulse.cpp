/*
 * Drives a PulseAudio connection from the caller's thread, turning its callback interface into
 * blocking calls. A request starts an operation, and the calling thread then runs the main loop
 * until the operation's state, the cancel token or the deadline ends the wait; the results come in
 * through callbacks run by that loop. Recording follows the same path until the stream is ready,
 * after which samples arrive whenever the owner runs the loop. Teardown order matters throughout:
 * streams go before the context, and the context before the loop.
 */
#include "platform/pulse.h"

#include <QString>

#include <algorithm>

namespace qs::pulse {
namespace {

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Longest single wait of the loop, so deadlines and cancellation are seen.
constexpr int kPollMicroseconds = 50'000;

} // namespace

// RecordStream

RecordStream &RecordStream::operator=(RecordStream &&other) noexcept
{
    if (this != &other) {
        // The current stream must be disconnected before its members are replaced. Dropping the
        // handle alone would leave the context holding a live stream whose callback data points to
        // a freed reader.
        disconnect();
        stream_ = std::move(other.stream_);
        reader_ = std::move(other.reader_);
    }
    return *this;
}

RecordStream::~RecordStream()
{
    disconnect();
}

bool RecordStream::isBroken() const
{
    // An empty or moved-from stream counts as broken, so callers need no separate test before
    // asking.
    if (!stream_)
        return true;
    const pa_stream_state_t state = pa_stream_get_state(stream_.get());
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

void RecordStream::disconnect() noexcept
{
    if (!stream_)
        return;
    // Callbacks are removed first because the read callback uses reader_, which is freed at the
    // end. After that no late fragment can reach it. Calling this again is harmless, as stream_ is
    // then empty.
    pa_stream_set_read_callback(stream_.get(), nullptr, nullptr);
    pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
    // A connected stream is also held by its context until it is disconnected.
    if (pa_stream_get_state(stream_.get()) == PA_STREAM_READY || pa_stream_get_state(stream_.get()) == PA_STREAM_CREATING)
        pa_stream_disconnect(stream_.get());
    stream_.reset();
    reader_.reset();
}

// Client

Client Client::connect(const char *applicationName, CancelToken token, std::chrono::milliseconds timeout)
{
    // The parts are stored in the local client as they are made, so an exception at a later step
    // lets its destructor release what exists so far. The timeout is kept as well, because
    // defaultDeadline() applies it to later requests.
    Client client;
    client.timeout_ = timeout;
    client.mainloop_.reset(pa_mainloop_new());
    if (!client.mainloop_)
        throw PulseError(QStringLiteral("The sound system couldn't be started."));
    client.context_ = Context::adopt(pa_context_new(pa_mainloop_get_api(client.mainloop_.get()), applicationName));
    if (!client.context_)
        throw PulseError(QStringLiteral("The sound system couldn't be started."));
    // The null server name lets PulseAudio choose its default server. Success here means only that
    // connecting has begun; the wait below runs the loop until the context is ready.
    if (pa_context_connect(client.context_.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        throw PulseError(QStringLiteral("The sound server couldn't be reached: %1").arg(text(client.lastError())));
    client.waitUntil([&] { return pa_context_get_state(client.context_.get()) == PA_CONTEXT_READY; }, token,
                     Clock::now() + timeout);
    return client;
}

Client &Client::operator=(Client &&other) noexcept
{
    if (this != &other) {
        if (context_)
            pa_context_disconnect(context_.get());
        // The context is replaced before the loop, so the old context is released while the loop
        // it was made on still exists. Streams recorded through the old connection must be gone by
        // now.
        context_ = std::move(other.context_);
        mainloop_ = std::move(other.mainloop_);
        timeout_ = other.timeout_;
    }
    return *this;
}

Client::~Client()
{
    // A moved-from client has no context and skips the disconnect.
    if (context_)
        pa_context_disconnect(context_.get());
    // The context goes before the loop it was made on.
    context_.reset();
}

std::string Client::lastError() const
{
    return context_ ? pa_strerror(pa_context_errno(context_.get())) : std::string("no connection");
}

void Client::throwIfBroken() const
{
    // Needs a context, so it must not be called on a moved-from client. The states on the way to
    // ready pass, which lets connect() use the same wait as later requests.
    switch (pa_context_get_state(context_.get())) {
    case PA_CONTEXT_FAILED:
        throw PulseError(QStringLiteral("The sound server connection failed: %1").arg(text(lastError())));
    case PA_CONTEXT_TERMINATED:
        throw PulseError(QStringLiteral("The sound server closed the connection."));
    case PA_CONTEXT_UNCONNECTED:
    case PA_CONTEXT_CONNECTING:
    case PA_CONTEXT_AUTHORIZING:
    case PA_CONTEXT_SETTING_NAME:
    case PA_CONTEXT_READY:
        break;
    }
}

void Client::iterate(Block block)
{
    if (pa_mainloop_iterate(mainloop_.get(), block == Block::yes ? 1 : 0, nullptr) < 0)
        throw PulseError(QStringLiteral("The sound server loop stopped."));
    // Checked after the iteration because it is the loop that processes the news of a lost
    // connection. Stream callbacks, and with them the reader given to record(), also run inside
    // the call above.
    throwIfBroken();
}

void Client::wakeup() noexcept
{
    pa_mainloop_wakeup(mainloop_.get());
}

void Client::waitUntil(const std::function<bool()> &done, CancelToken token, Clock::time_point deadline)
{
    for (;;) {
        // The order sets the priorities: a broken connection beats everything, and a finished
        // condition beats a cancelled token or a passed deadline, so a result that is already
        // there is not thrown away.
        throwIfBroken();
        if (done())
            return;
        token.throwIfCancelled();
        if (Clock::now() >= deadline)
            throw PulseError(QStringLiteral("The sound server didn't answer in time."));
        // The clock is read again, so the rest can have dropped below zero since the check. The
        // clamp turns that into 0, as a negative timeout could make the poll block without limit.
        // With 120 ms left and nothing happening, the waits are 50, 50 and 20 ms.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        const int wait = static_cast<int>(std::clamp<long long>(left, 0, kPollMicroseconds));
        if (pa_mainloop_prepare(mainloop_.get(), wait) < 0 || pa_mainloop_poll(mainloop_.get()) < 0
            || pa_mainloop_dispatch(mainloop_.get()) < 0)
            throw PulseError(QStringLiteral("The sound server loop stopped."));
    }
}

void Client::wait(Operation operation, CancelToken token, Clock::time_point deadline)
{
    // A request that couldn't be sent gives a null operation, and the reason is then in the
    // context's error. Otherwise the operation is owned by this call and its reference is released
    // on every way out.
    if (!operation)
        throw PulseError(QStringLiteral("The sound server refused a request: %1").arg(text(lastError())));
    waitUntil(
        [&] {
            switch (pa_operation_get_state(operation.get())) {
            case PA_OPERATION_RUNNING:
                return false;
            case PA_OPERATION_DONE:
                return true;
            case PA_OPERATION_CANCELLED:
                break;
            }
            throw PulseError(QStringLiteral("The sound server dropped a request."));
        },
        token, deadline);
}

std::vector<SourceInfo> Client::sources(CancelToken token)
{
    std::vector<SourceInfo> list;
    // Called once per source and again with eol set to mark the end, when info holds nothing to
    // read. A lambda without captures is needed to become a C callback, so the target list travels
    // through data.
    const auto onSource = [](pa_context *, const pa_source_info *info, int eol, void *data) {
        if (eol || !info)
            return;
        auto *out = static_cast<std::vector<SourceInfo> *>(data);
        // The server's strings belong to the callback, so they are copied. Null ones become empty,
        // since std::string can't be made from null. A source tied to a sink index is the monitor
        // of that output.
        out->push_back(SourceInfo{info->name ? info->name : "", info->description ? info->description : "",
                                  info->monitor_of_sink != PA_INVALID_INDEX});
    };
    wait(Operation::adopt(pa_context_get_source_info_list(context(), onSource, &list)), token, defaultDeadline());
    return list;
}

std::optional<std::string> Client::defaultSourceName(CancelToken token)
{
    std::optional<std::string> name;
    const auto onServer = [](pa_context *, const pa_server_info *info, void *data) {
        // An empty name is treated like a null one and leaves the result unset.
        if (info && info->default_source_name && *info->default_source_name)
            *static_cast<std::optional<std::string> *>(data) = std::string(info->default_source_name);
    };
    wait(Operation::adopt(pa_context_get_server_info(context(), onServer, &name)), token, defaultDeadline());
    return name;
}

std::optional<SourceInfo> Client::source(const std::string &name, CancelToken token)
{
    std::optional<SourceInfo> found;
    const auto onSource = [](pa_context *, const pa_source_info *info, int eol, void *data) {
        // eol is negative on an error and positive at the end; both are non-zero, so found stays
        // empty unless a source was delivered.
        if (eol || !info)
            return;
        *static_cast<std::optional<SourceInfo> *>(data) = SourceInfo{
            info->name ? info->name : "", info->description ? info->description : "",
            info->monitor_of_sink != PA_INVALID_INDEX};
    };
    // An unknown name ends the listing with an error, which simply means none.
    Operation op = Operation::adopt(pa_context_get_source_info_by_name(context(), name.c_str(), onSource, &found));
    wait(std::move(op), token, defaultDeadline());
    return found;
}

RecordStream Client::record(const std::string &device, RecordFormat format, RecordStream::Reader onData,
                            CancelToken token)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = static_cast<std::uint32_t>(format.sampleRate);
    spec.channels = static_cast<std::uint8_t>(format.channels);
    RecordStream stream;
    stream.stream_ = Stream::adopt(pa_stream_new(context(), "level", &spec, nullptr));
    if (!stream.stream_)
        throw PulseError(QStringLiteral("The sound stream couldn't be made: %1").arg(text(lastError())));
    // The reader lives on the heap because PulseAudio keeps its address. Returning or moving the
    // RecordStream moves the pointer but not the reader, so the address stays valid.
    stream.reader_ = std::make_unique<RecordStream::Reader>(std::move(onData));
    const auto onRead = [](pa_stream *s, std::size_t, void *data) {
        const auto &reader = *static_cast<RecordStream::Reader *>(data);
        // Reads until the buffer is empty, as one callback may cover several fragments. The count
        // passed on is in samples over all channels: 2048 bytes give 1024 samples, which in stereo
        // are 512 per channel.
        for (;;) {
            const void *bytes = nullptr;
            std::size_t size = 0;
            if (pa_stream_peek(s, &bytes, &size) < 0 || size == 0)
                return;
            // bytes is null for a hole in the stream; it still has to be dropped.
            if (bytes)
                reader(static_cast<const std::int16_t *>(bytes), size / sizeof(std::int16_t));
            pa_stream_drop(s);
        }
    };
    // Set before connecting, so the first fragment already finds its reader.
    pa_stream_set_read_callback(stream.stream_.get(), onRead, stream.reader_.get());

    pa_buffer_attr attributes{};
    // The largest value leaves the buffer limit to the server; fragsize together with the latency
    // flag below asks for small, prompt fragments.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = format.fragmentBytes;
    const char *source = device.empty() ? nullptr : device.c_str();
    if (pa_stream_connect_record(stream.stream_.get(), source, &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
        throw PulseError(QStringLiteral("The microphone couldn't be opened: %1").arg(text(lastError())));
    // Connecting only starts the creation. If it fails, times out or is cancelled, the exception
    // destroys the local stream, which disconnects it.
    waitUntil(
        [&] {
            switch (pa_stream_get_state(stream.stream_.get())) {
            case PA_STREAM_READY:
                return true;
            case PA_STREAM_UNCONNECTED:
            case PA_STREAM_CREATING:
                return false;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                break;
            }
            throw PulseError(QStringLiteral("The microphone couldn't be opened: %1").arg(text(lastError())));
        },
        token, defaultDeadline());
    return stream;
}

bool hasMicrophone(std::chrono::milliseconds timeout)
{
    try {
        // The timeout applies separately to connecting and to listing, so with the default of 2
        // seconds the call can take about 4. A sound server failure in either step reads as no
        // microphone, and so does a list made up of monitors.
        Client client = Client::connect("Quillstead", {}, timeout);
        const auto list = client.sources();
        return std::any_of(list.begin(), list.end(), [](const SourceInfo &s) { return !s.isMonitor; });
    } catch (const PulseError &) {
        return false;
    }
}

} // namespace qs::pulse
