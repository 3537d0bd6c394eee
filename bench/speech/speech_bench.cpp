// Speed and memory of the speech engine on random weights with the exact
// shapes of the two model variants. Without arguments it runs each variant in
// a process of its own (so each peak memory is its own) and prints the table;
// with --class alone, only the class case.

#include "speech/kernels.h"
#include "speech/mel.h"
#include "speech/model_file.h"
#include "speech/thread_pool.h"
#include "speech/whisper_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <tuple>

using namespace qs::speech;

namespace {

// Eight arrays of 14 s make the 112 s of audio in the batch case of runOne().
constexpr int kArrays = 8;
constexpr double kArraySeconds = 14.0;
constexpr int kTokens = 40;
constexpr int kClassTokens = 224; // one class chunk decoded to the engine's sample length
constexpr int kClassRounds = 3;

// The three targets are printed beside the measured figures; no code here compares them or fails
// on them.
struct Shape {
    const char *name;
    int mels, state, heads, encoderLayers, decoderLayers, ffn, vocab;
    bool eightBit;        // the encoder's matrices
    bool eightBitDecoder; // the decoder's matrices and token embedding
    double target;        // times faster than real time
    double tokenTarget;   // ms per token of the class chunk
    double chunkTarget;   // seconds for the whole class chunk
};

// The position in this table is the number given to --variant. The entries are filled by position,
// so a new field in Shape must be added here in the same place.
const Shape kShapes[] = {
    {"whisper-small", 80, 768, 12, 12, 12, 3072, 51865, false, true, 8.0, 12.0, 4.5},
    {"large-v3, 4-layer decoder (8-bit)", 128, 1280, 20, 32, 4, 5120, 51866, true, true, 2.0, 6.0, 6.0},
};

// A xorshift step that updates the caller's state. The state must not be zero, since zero would
// stay zero for good.
uint64_t nextRandom(uint64_t &s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// Returns a recipe, not the numbers: make() builds the tensor when called. The generator starts
// anew from the seed inside make(), so calling it twice gives the same values.
TensorSource randomTensor(std::vector<int64_t> shape, float scale, bool eightBit, uint64_t seed, float offset = 0)
{
    TensorSource src;
    src.type = eightBit ? TensorType::Int8Rows : TensorType::Float32;
    src.shape = shape;
    // The capture copies src as it is now, so type and shape must be set before this line for the
    // lambda to see them.
    src.make = [=] {
        TensorData t;
        t.type = src.type;
        t.shape = shape;
        int64_t n = 1;
        for (auto d : shape)
            n *= d;
        // Seeds count up from 1; the multiplication spreads neighbouring seeds apart and the added
        // 1 keeps even seed 0 from giving a zero state.
        uint64_t s = seed * 2654435761u + 1;
        if (eightBit) {
            t.quantized.resize(size_t(n));
            for (auto &q : t.quantized)
                q = int8_t(int(nextRandom(s) % 255) - 127);
            // One scale per row, the first dimension. Dividing by 127 makes the largest byte stand
            // for the full scale: 127 * scale / 127.
            t.scales.assign(size_t(shape[0]), scale / 127.0f);
        } else {
            t.values.resize(size_t(n));
            for (auto &v : t.values)
                v = offset + scale * (float(nextRandom(s) % 20001) / 10000.0f - 1.0f);
        }
        return t;
    };
    return src;
}

// Writes an encoder and a decoder file with the tensor names, shapes and settings of the given
// variant. Seeds are handed out in order of the add() calls, so tensors differ from one another
// but repeat from run to run.
void writeModel(const Shape &m, const QString &folder)
{
    uint64_t seed = 1;
    const int d = m.state;
    // The add lambda holds this by reference and reads it at each call, so changing it between the
    // encoder and the decoder switches the format of the matrices added afterwards.
    bool eightBit = m.eightBit; // of the part being written
    auto add = [&](std::map<std::string, TensorSource> &t, const std::string &name, std::vector<int64_t> shape,
                   float scale, bool matrix = false, float offset = 0) {
        // Both conditions must hold for 8 bits: biases, norms, convolutions and position tables
        // are added without the matrix flag and stay float in both variants.
        t[name] = randomTensor(shape, scale, matrix && eightBit, seed++, offset);
    };
    auto attention = [&](std::map<std::string, TensorSource> &t, const std::string &p) {
        for (const char *proj : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
            // A scale of one over the square root of the input width, about 0.036 for 768, keeps
            // sums over a row from growing with the width of the model.
            add(t, p + "." + proj + ".weight", {d, d}, 1.0f / std::sqrt(float(d)), true);
            // Whisper's key projection has no bias, so none is written for it.
            if (std::string(proj) != "k_proj")
                add(t, p + "." + proj + ".bias", {d}, 0.02f);
        }
    };
    auto norm = [&](std::map<std::string, TensorSource> &t, const std::string &p) {
        // Weights around 1 and small biases make the norm layers nearly neutral, as an offset of 0
        // would not.
        add(t, p + ".weight", {d}, 0.1f, false, 1.0f);
        add(t, p + ".bias", {d}, 0.02f);
    };
    auto mlp = [&](std::map<std::string, TensorSource> &t, const std::string &p) {
        add(t, p + ".fc1.weight", {m.ffn, d}, 1.0f / std::sqrt(float(d)), true);
        add(t, p + ".fc1.bias", {m.ffn}, 0.02f);
        add(t, p + ".fc2.weight", {d, m.ffn}, 1.0f / std::sqrt(float(m.ffn)), true);
        add(t, p + ".fc2.bias", {d}, 0.02f);
    };
    std::map<std::string, TensorSource> enc, dec;
    add(enc, "conv1.weight", {d, m.mels, 3}, 0.05f);
    add(enc, "conv1.bias", {d}, 0.02f);
    add(enc, "conv2.weight", {d, d, 3}, 0.02f);
    add(enc, "conv2.bias", {d}, 0.02f);
    add(enc, "embed_positions.weight", {1500, d}, 1.0f);
    for (int i = 0; i < m.encoderLayers; ++i) {
        const std::string p = "layers." + std::to_string(i);
        attention(enc, p + ".self_attn");
        norm(enc, p + ".self_attn_layer_norm");
        mlp(enc, p);
        norm(enc, p + ".final_layer_norm");
    }
    norm(enc, "layer_norm");
    // From here on, matrices follow the decoder's setting: whisper-small has a float encoder and
    // an 8-bit decoder.
    eightBit = m.eightBitDecoder;
    add(dec, "embed_tokens.weight", {m.vocab, d}, 0.5f, true);
    // 448 positions leave room for the longest run here: the class case feeds 3 prefix tokens and
    // 223 more, 226 in all.
    add(dec, "embed_positions.weight", {448, d}, 0.5f);
    for (int i = 0; i < m.decoderLayers; ++i) {
        const std::string p = "layers." + std::to_string(i);
        attention(dec, p + ".self_attn");
        norm(dec, p + ".self_attn_layer_norm");
        attention(dec, p + ".encoder_attn");
        norm(dec, p + ".encoder_attn_layer_norm");
        mlp(dec, p);
        norm(dec, p + ".final_layer_norm");
    }
    norm(dec, "layer_norm");
    const QJsonObject encoderConfig{{"n_mels", m.mels}, {"n_audio_ctx", 1500}, {"n_audio_state", d},
                                    {"n_audio_head", m.heads}, {"n_audio_layer", m.encoderLayers}, {"n_audio_ffn", m.ffn}};
    // The benchmark asks for "en", so that entry must stay. Ids below eot, 50257, are the ordinary
    // tokens the decoding loops choose from.
    QJsonArray languages{QJsonArray{"en", 50259}, QJsonArray{"hi", 50276}};
    const QJsonObject tokens{{"eot", 50257}, {"sot", 50258}, {"translate", 50358}, {"transcribe", 50359},
                             {"sot_lm", 50360}, {"sot_prev", 50361}, {"no_speech", 50362}, {"no_timestamps", 50363},
                             {"timestamp_begin", 50364}, {"languages", languages}, {"suppress", QJsonArray{}},
                             {"suppress_at_begin", QJsonArray{}}};
    // Context lengths must agree with the position tables above, 448 for text and 1500 for audio,
    // and n_vocab with the rows of embed_tokens.
    const QJsonObject decoderConfig{{"n_text_ctx", 448}, {"n_text_state", d}, {"n_text_head", m.heads},
                                    {"n_text_layer", m.decoderLayers}, {"n_text_ffn", m.ffn}, {"n_vocab", m.vocab},
                                    {"n_audio_ctx", 1500}, {"alignment_heads", QJsonArray{QJsonArray{0, 0}}},
                                    {"tokens", tokens}};
    writeModelFile(QDir(folder).filePath("encoder.bin"), "audio-encoder", encoderConfig, enc);
    writeModelFile(QDir(folder).filePath("decoder.bin"), "text-decoder", decoderConfig, dec);
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// User plus system time of the threads of this process. Child processes aren't counted, so the
// spinning process doesn't inflate the busy figures.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Keeps `threads` threads of another process spinning until it is killed.
int spin(int threads)
{
    // Adding the results to a shared atomic gives the arithmetic a visible effect, so the
    // optimiser can't drop the loop. One addition per million steps keeps the threads from
    // spending their time on the shared cache line.
    std::atomic<uint64_t> sink{0};
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&] {
            uint64_t x = 1;
            for (;;) {
                for (int k = 0; k < 1000000; ++k)
                    x = x * 6364136223846793005u + 1442695040888963407u;
                sink.fetch_add(x, std::memory_order_relaxed);
            }
        });
    // The threads loop forever, so with at least one thread join() blocks until the parent kills
    // the process.
    for (auto &t : running)
        t.join();
    return 0;
}

struct ClassTimes {
    double encoderMs = 0, tokenMs = 0, wholeSeconds = 0, cpuSeconds = 0;
    long switches = 0; // voluntary context switches of the process
    int workers = 0;   // pool workers taking part at the end of the decoding
};

// The kernel's count runs from the start of the process, so callers take the difference of two
// readings.
long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// The class case: one 14-s chunk through the front end and the encoder, then
// decoded token by token to kClassTokens tokens, as the chunked decoding does.
ClassTimes classChunk(const WhisperModel &model, const MelFrontEnd &mel, ThreadPool &pool,
                      const std::vector<float> &samples)
{
    const auto &tk = model.tokens();
    ClassTimes out;
    const long switches = voluntarySwitches();
    const double cpu = cpuSeconds();
    // This start also serves wholeSeconds, which therefore spans the front end, the encoder and
    // the decoding.
    const auto t0 = std::chrono::steady_clock::now();
    const auto features = mel.compute(pool, samples.data(), long(samples.size()));
    const CrossCache cross = model.crossCache(pool, model.encode(pool, features.data()));
    out.encoderMs = seconds(t0) * 1000;
    const auto t1 = std::chrono::steady_clock::now();
    DecoderState state = model.newState(cross);
    std::vector<DecoderState *> states{&state};
    // The first call takes the three prefix tokens at once and the loop adds 223 calls of one
    // token. That makes 224 calls, the number tokenMs is divided by; creating the state is in that
    // time too.
    auto logits = model.decode(pool, states, {{tk.startOfTranscript, tk.languageToken("en"), tk.transcribe}}, false);
    for (int step = 1; step < kClassTokens; ++step) {
        const auto &l = logits[0];
        // Searching below endOfText alone means random weights can't pick an end or timestamp
        // token, so the run always has its full length.
        const int next = int(std::max_element(l.begin(), l.begin() + tk.endOfText) - l.begin());
        logits = model.decode(pool, states, {{next}}, false);
    }
    out.tokenMs = seconds(t1) * 1000 / kClassTokens;
    // Read straight after the last decode call, before other work could change how many workers
    // take part.
    out.workers = pool.activeWorkers();
    out.wholeSeconds = seconds(t0);
    out.cpuSeconds = cpuSeconds() - cpu;
    out.switches = voluntarySwitches() - switches;
    return out;
}

// Times one chunk several times, alone and against a spinning process, in a process where the pool
// and the loaded model stay the same for all rounds.
int runClass(const Shape &m, int threads)
{
    QTemporaryDir dir;
    writeModel(m, dir.path());
    const auto model = WhisperModel::load(dir.filePath("encoder.bin"), dir.filePath("decoder.bin"));
    const MelFrontEnd mel(m.mels, melFilterBank(m.mels), hannWindow());
    ThreadPool pool(threads);
    // 14 s at 16,000 samples per second is 224,000 samples.
    std::vector<float> samples(size_t(kArraySeconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * float(std::sin(0.013 * double(i)));
    {
        // Warm-up: pages in the weights.
        const auto features = mel.compute(pool, samples.data(), long(samples.size()));
        const CrossCache cross = model->crossCache(pool, model->encode(pool, features.data()));
        DecoderState state = model->newState(cross);
        std::vector<DecoderState *> states{&state};
        model->decode(pool, states, {{model->tokens().startOfTranscript}}, false);
    }
    // Rounds of a quiet run and a busy one: the class rows report the median
    // round of each, since other work on a shared machine makes single runs swing.
    std::vector<ClassTimes> quiet, loaded;
    double peakMb = 0;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the cores this process is allowed to use, not those of the machine: pinned to 4 of
    // 16, the spinner gets 2 threads. If the mask can't be read, the pool's thread count stands
    // in.
    const int pinned = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : threads;
    for (int round = 0; round < kClassRounds; ++round) {
        quiet.push_back(classChunk(*model, mel, pool, samples));
        if (round == 0) {
            // ru_maxrss is a high-water mark in kilobytes on Linux. It is read after the first
            // quiet round and includes writing and loading the model.
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peakMb = double(usage.ru_maxrss) / 1024.0;
        }
        // Another process keeps half of the cores this one may run on busy.
        QProcess busy;
        // The child inherits the CPU mask, so it competes for the same cores. With one core, max()
        // still gives it a thread.
        busy.start(QCoreApplication::applicationFilePath(), {"--spin", QString::number(std::max(1, pinned / 2))});
        busy.waitForStarted();
        // A started process may not have its threads running yet; the pause lets the load build up
        // before timing begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        loaded.push_back(classChunk(*model, mel, pool, samples));
        // The spinner never ends by itself. Waiting after the kill makes sure it is gone before
        // the next quiet round.
        busy.kill();
        busy.waitForFinished();
    }
    // Sorts a copy by whole time and returns the middle round with the fastest and slowest times.
    // Times of 3.0, 3.2 and 4.1 s give the 3.2 s round, so its encoder and token figures belong
    // together.
    const auto median = [](std::vector<ClassTimes> runs) {
        std::sort(runs.begin(), runs.end(),
                  [](const ClassTimes &a, const ClassTimes &b) { return a.wholeSeconds < b.wholeSeconds; });
        return std::make_tuple(runs[runs.size() / 2], runs.front().wholeSeconds, runs.back().wholeSeconds);
    };
    const auto [q, qLow, qHigh] = median(quiet);
    const auto [l, lLow, lHigh] = median(loaded);
    std::printf("class chunk %s: encoder %.0f ms, %.1f ms/token, whole %.2f s (targets <= %.0f ms/token, <= %.1f s); "
                "peak %.0f MB; %.1f CPU s, %ld context switches, %d workers at the end; median of %d runs, "
                "whole %.2f-%.2f s\n",
                m.name, q.encoderMs, q.tokenMs, q.wholeSeconds, m.tokenTarget, m.chunkTarget, peakMb, q.cpuSeconds,
                q.switches, q.workers, kClassRounds, qLow, qHigh);
    std::printf("class chunk %s, half the cores busy: encoder %.0f ms, %.1f ms/token, whole %.2f s, %.2fx quiet; "
                "%.1f CPU s, %ld context switches, %d workers at the end; median of %d runs, whole %.2f-%.2f s\n",
                m.name, l.encoderMs, l.tokenMs, l.wholeSeconds, l.wholeSeconds / q.wholeSeconds, l.cpuSeconds,
                l.switches, l.workers, kClassRounds, lLow, lHigh);
    std::fflush(stdout);
    return 0;
}

// Measures one window, single decoding and then a batch of eight arrays, and prints one table row.
// With encodeOnly it stops after three encoder windows.
int runOne(const Shape &m, int threads, bool encodeOnly)
{
    QTemporaryDir dir;
    writeModel(m, dir.path());
    const auto model = WhisperModel::load(dir.filePath("encoder.bin"), dir.filePath("decoder.bin"));
    const MelFrontEnd mel(m.mels, melFilterBank(m.mels), hannWindow());
    ThreadPool pool(threads);
    std::vector<std::vector<float>> arrays(kArrays);
    for (int a = 0; a < kArrays; ++a) {
        arrays[size_t(a)].resize(size_t(kArraySeconds * 16000));
        // Each array gets its own pitch, so the batch doesn't hold eight copies of one input.
        for (size_t i = 0; i < arrays[size_t(a)].size(); ++i)
            arrays[size_t(a)][i] = 0.2f * float(std::sin(0.01 * double(i) * (a + 1)));
    }
    auto encodeWindow = [&](const std::vector<float> &samples) {
        const auto features = mel.compute(pool, samples.data(), long(samples.size()));
        return model->crossCache(pool, model->encode(pool, features.data()));
    };
    encodeWindow(arrays[0]); // warm-up: pages in the weights
    auto t0 = std::chrono::steady_clock::now();
    double cpu0 = cpuSeconds();
    encodeWindow(arrays[0]);
    const double encoderMs = seconds(t0) * 1000;
    if (encodeOnly) {
        // Comparing variants on a busy machine: the processor time of a few windows.
        for (int i = 0; i < 2; ++i)
            encodeWindow(arrays[size_t(i + 1)]);
        // t0 and cpu0 were set before the first measured window, so the two windows of the loop
        // bring the total to three.
        std::printf("%s: %.0f ms/window, %.2f CPU s/window\n", m.name, seconds(t0) * 1000 / 3,
                    (cpuSeconds() - cpu0) / 3);
        return 0;
    }

    const auto &tk = model->tokens();
    const std::vector<int> prefix = {tk.startOfTranscript, tk.languageToken("en"), tk.transcribe};
    // Decodes all the given caches in step, one sequence per cache, for a fixed number of calls:
    // the first with the prefix, the rest with one token per sequence.
    auto decodeBatch = [&](const std::vector<const CrossCache *> &caches, int steps) {
        std::vector<DecoderState> states;
        for (auto *c : caches)
            states.push_back(model->newState(*c));
        // Pointers are taken in a second loop because push_back may move the states; taken
        // earlier, they could dangle.
        std::vector<DecoderState *> ptrs;
        for (auto &s : states)
            ptrs.push_back(&s);
        auto logits = model->decode(pool, ptrs, std::vector<std::vector<int>>(caches.size(), prefix), false);
        for (int step = 1; step < steps; ++step) {
            std::vector<std::vector<int>> next;
            for (auto &l : logits) // the likeliest ordinary token, so every step is a real one
                next.push_back({int(std::max_element(l.begin(), l.begin() + tk.endOfText) - l.begin())});
            logits = model->decode(pool, ptrs, next, false);
        }
    };
    double tokenMs = 0;
    {
        const CrossCache single = encodeWindow(arrays[0]);
        t0 = std::chrono::steady_clock::now();
        decodeBatch({&single}, kTokens);
        // Forty calls, the first with three prefix tokens, plus creating the state, averaged per
        // call.
        tokenMs = seconds(t0) * 1000 / kTokens;
    }

    t0 = std::chrono::steady_clock::now();
    const double cpu1 = cpuSeconds();
    std::vector<CrossCache> caches;
    for (const auto &a : arrays)
        caches.push_back(encodeWindow(a));
    // As with the states, addresses are taken once the vector has stopped growing.
    std::vector<const CrossCache *> ptrs;
    for (auto &c : caches)
        ptrs.push_back(&c);
    const double encodeSeconds = seconds(t0);
    decodeBatch(ptrs, kTokens);
    const double batchSeconds = seconds(t0);
    // Goes to stderr to stay out of the table on stdout. The divisor is the 112 s of audio in the
    // batch.
    std::fprintf(stderr, "%s: batch encoding %.1f s, batch decoding %.1f s, %.2f CPU s per audio s\n", m.name,
                 encodeSeconds, batchSeconds - encodeSeconds, (cpuSeconds() - cpu1) / (kArrays * kArraySeconds));
    // Encoding and decoding both count: 112 s of audio in 14 s is 8 times real time.
    const double realTime = kArrays * kArraySeconds / batchSeconds;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;
    const double n = 1500, d = m.state;
    // Counts a multiplication and an addition as two operations. Each layer has four d by d
    // projections, two feed-forward matrices and two attention products; the last terms are the
    // convolutions, the first over 2n frames. For whisper-small this is about 344e9, so 1,000 ms
    // would show 344 GFLOPS. The measured time also covers the front end and cross cache, which
    // the count leaves out.
    const double encoderFlops = m.encoderLayers * (2 * n * (4 * d * d + 2 * d * m.ffn) + 4 * n * n * d)
                                + 2 * 2 * n * d * m.mels * 3 + 2 * n * d * d * 3;
    std::printf("%-36s %10.0f %10.0f %10.1f %10.1fx %10.0f   (target >= %.0fx%s)\n", m.name, encoderMs,
                encoderFlops / (encoderMs / 1000) / 1e9, tokenMs, realTime, peakMb, m.target,
                m.eightBit ? ", <= 1536 MB" : ", <= 1024 MB");
    return 0;
}

} // namespace

// The program starts itself again for its parts: --spin and --variant are the child modes and
// return early. Without them it prints the product speeds, then runs the variants one after
// another.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int threads = defaultThreadCount();
    const int t = args.indexOf("--threads");
    // An option without a value after it is ignored, leaving the default thread count.
    if (t >= 0 && t + 1 < args.size())
        threads = args[t + 1].toInt();
    const int spinning = args.indexOf("--spin");
    if (spinning >= 0 && spinning + 1 < args.size())
        return spin(args[spinning + 1].toInt());
    const int which = args.indexOf("--variant");
    if (which >= 0 && which + 1 < args.size()) {
        // The remainder keeps larger numbers inside the table of two: 3 picks entry 1.
        const Shape &shape = kShapes[args[which + 1].toInt() % 2];
        return args.contains("--class") ? runClass(shape, threads) : runOne(shape, threads, args.contains("--encode-only"));
    }
    // --class alone runs the class case only.
    const bool classOnly = args.contains("--class");
    std::printf("speech engine on %d threads, %d arrays of %.0f s, %d tokens each\n", threads, kArrays, kArraySeconds,
                kTokens);
    if (!classOnly) {
        // The baseline: one large float product on the same pool, in GFLOPS; then the same
        // product with 8-bit weights, counted as the float operations it stands for.
        const int m = 1500, k = 1280, n = 5120;
        std::vector<float> x(size_t(m) * k), w(size_t(n) * k), y(size_t(m) * n);
        uint64_t seed = 7;
        for (auto *v : {&x, &w})
            for (auto &e : *v)
                e = float(nextRandom(seed) % 2001) / 1000.0f - 1.0f;
        ThreadPool pool(threads);
        // Quantized from the same weights, so both layers compute the same product. The layers
        // hold bare pointers into w and q, which must outlive them.
        const TensorData q = quantizeRows(w, {n, k});
        const Linear layers[] = {{k, n, w.data(), nullptr, nullptr, nullptr},
                                 {k, n, nullptr, q.quantized.data(), q.scales.data(), nullptr}};
        const char *labels[] = {"baseline", "8-bit"};
        for (int i = 0; i < 2; ++i) {
            // One untimed run first, then the best of three, which is the run least disturbed by
            // other work.
            linear(pool, layers[i], x.data(), m, y.data());
            double best = 1e9;
            for (int rep = 0; rep < 3; ++rep) {
                const auto t0 = std::chrono::steady_clock::now();
                linear(pool, layers[i], x.data(), m, y.data());
                best = std::min(best, seconds(t0));
            }
            // The product is 2 * 1500 * 5120 * 1280, about 19.7e9 operations, or 197 GFLOPS in 0.1
            // s. Starting with 2.0 keeps it in double; in int it would overflow.
            std::printf("%s: %.0f GFLOPS in a 1500x1280x5120 %s product on this pool\n", labels[i],
                        2.0 * m * n * k / best / 1e9, i == 0 ? "float" : "8-bit weight");
        }
    }
    if (args.contains("--products"))
        return 0;
    if (!classOnly)
        std::printf("%-36s %10s %10s %10s %11s %10s\n", "model", "ms/window", "GFLOPS", "ms/token", "real time",
                    "peak MB");
    // The children write straight to the same stdout. Unflushed, this heading could appear after
    // their rows.
    std::fflush(stdout);
    for (int v = 0; v < 2 && !classOnly; ++v) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(app.applicationFilePath(), {"--variant", QString::number(v), "--threads", QString::number(threads)});
        // No time limit, as a variant can run longer than the default 30 seconds. Waiting here
        // also keeps two variants from running at once and slowing each other.
        p.waitForFinished(-1);
    }
    std::printf("class case: one %.0f-s chunk decoded to %d tokens, alone and with another process spinning on half "
                "of the cores\n", kArraySeconds, kClassTokens);
    std::fflush(stdout);
    for (int v = 0; v < 2; ++v) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // The thread count is passed on, so the children use the same pool size as announced in
        // the first line.
        p.start(app.applicationFilePath(),
                {"--variant", QString::number(v), "--class", "--threads", QString::number(threads)});
        p.waitForFinished(-1);
    }
    return 0;
}
