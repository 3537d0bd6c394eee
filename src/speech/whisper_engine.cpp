/*
 * Transcribes batches of sample arrays with an encoder-decoder model. Every round takes the next
 * window of each unfinished array, encodes it, decodes the windows together and retries the
 * doubtful ones at further temperatures. The chosen tokens are then split into segments,
 * optionally given word times, and the array's position moves on. Errors are kept per array, while
 * a stop from the callback is shared by the whole call through Run. Language detection uses the
 * same encoding path and keeps its output for a later transcription of the same samples.
 */
#include "speech/whisper_engine.h"

#include "speech/decoding_rules.h"
#include "speech/kernels.h"
#include "speech/word_timing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numeric>
#include <random>

namespace qs::speech {
namespace {

constexpr float kStdFloor = 1e-6f;
constexpr size_t kKeptEncodings = 5; // as many chunks as the language choice asks about

} // namespace

// One stretch of audio with all the decoder needs for it. prepareWindow fills offset, samples and
// cross, and transcribe adds the rest. detectLanguage sets only samples and cross, so detect must
// not rely on other fields.
struct WhisperEngine::Window {
    int array = 0;
    int id = 0;
    long offset = 0;  // first sample of the window in its array
    long samples = 0; // samples in the window
    CrossCache cross;
    QString language;
    std::vector<int> prefix; // forced tokens
    // Held apart from the prefix because addWords needs it even when the prefix was cut back to
    // the start token.
    int taskToken = -1;
    int startIndex = 0;      // row of <|startoftranscript|> in the prefix
};

// The result of decoding one window at one temperature. The statistics decide whether the window
// is decoded again or treated as silence.
struct WhisperEngine::Attempt {
    std::vector<int> sampled; // after the prefix, without the end of text
    // Includes the end-of-text token when it was chosen, although that token is not in sampled.
    float sumLogProb = 0;
    AttemptStats stats;
    float temperature = 0;
};

// State shared by all windows of one transcribe call. Once aborted is set it is not cleared, so
// each later check stops too. The mutex lets one caller at a time into the callback.
struct WhisperEngine::Run {
    const DecodingCallback *callback = nullptr;
    std::atomic<bool> aborted{false};
    std::mutex callbackMutex;

    // Asks the callback whether to go on; true when decoding must stop.
    bool stop(int windowId, int tokenCount)
    {
        if (aborted.load())
            return true;
        if (callback && *callback) {
            std::lock_guard lock(callbackMutex);
            const auto answer = (*callback)(DecodingProgress{windowId, tokenCount});
            // An empty answer means go on; only an explicit false stops the decoding.
            if (answer && !*answer)
                aborted = true;
        }
        return aborted.load();
    }
};

WhisperEngine::WhisperEngine(std::unique_ptr<WhisperModel> model, std::unique_ptr<MelFrontEnd> mel,
                             std::unique_ptr<Tokenizer> tokenizer, int threads)
    : model_(std::move(model)), mel_(std::move(mel)), tokenizer_(std::move(tokenizer)),
      pool_(threads > 0 ? threads : defaultThreadCount())
{
    useSingleThreadedBlas();
    // The encoder reads a fixed number of mel bands, so a mismatch has to be found here and not in
    // the middle of a decode.
    if (mel_->melCount() != model_->dimensions().melCount)
        throw ModelError(QStringLiteral("The speech model's front end does not fit its encoder."));
    // The space counts as blank only if it encodes to exactly one token. The end of text is always
    // in the list, which decodeAttempts hands to the logit rules.
    const auto space = tokenizer_->encode(QStringLiteral(" "));
    if (space.size() == 1)
        blankTokens_.push_back(space[0]);
    blankTokens_.push_back(model_->tokens().endOfText);
}

std::unique_ptr<WhisperEngine::Window> WhisperEngine::prepareWindow(const float *samples, long count, long offset,
                                                                     const std::function<bool()> &shouldStop)
{
    auto w = std::make_unique<Window>();
    w->offset = offset;
    // Samples past the window length are left for a later window, which the caller reaches by
    // moving its offset.
    w->samples = std::min<long>(count, kWindowSamples);
    const auto audio = encodeWindow(samples, w->samples, shouldStop);
    // An empty encoding is taken as a stopped encoder and passed on as null, so callers must test
    // the pointer before use.
    if (audio.empty())
        return nullptr;
    w->cross = model_->crossCache(pool_, audio);
    return w;
}

std::vector<float> WhisperEngine::encodeWindow(const float *samples, long count,
                                               const std::function<bool()> &shouldStop)
{
    // The encoder is deterministic: samples a detection encoded give the same output again.
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (long(it->samples.size()) == count && std::equal(it->samples.begin(), it->samples.end(), samples)) {
            // The output is moved out before its entry is erased, so a kept encoding serves one
            // reuse. A later call with the same samples runs the encoder again.
            std::vector<float> audio = std::move(it->audio);
            kept_.erase(it);
            return audio;
        }
    const auto mel = mel_->compute(pool_, samples, count);
    return model_->encode(pool_, mel.data(), shouldStop);
}

QString WhisperEngine::detect(const Window &window)
{
    const auto &tk = model_->tokens();
    DecoderState state = model_->newState(window.cross);
    std::vector<DecoderState *> states{&state};
    // Only the start token is fed, and the next-token scores are compared among the language
    // tokens alone. No softmax is needed, since it would not change which score is highest. On a
    // tie the language visited first wins.
    const auto logits = model_->decode(pool_, states, {{tk.startOfTranscript}}, false);
    int best = -1;
    for (const auto &[code, id] : tk.languages)
        if (best < 0 || logits[0][size_t(id)] > logits[0][size_t(best)])
            best = id;
    return tk.languageCode(best);
}

QString WhisperEngine::detectLanguage(const std::vector<float> &samples)
{
    // Without samples there would be no window to encode, so this is an error and not an empty
    // answer.
    if (samples.empty())
        throw QsError(QStringLiteral("There are no samples to detect the language of."));
    const long count = std::min<long>(long(samples.size()), kWindowSamples);
    auto audio = encodeWindow(samples.data(), count, {});
    auto window = std::make_unique<Window>();
    window->samples = count;
    window->cross = model_->crossCache(pool_, audio);
    const QString language = detect(*window);
    // The encoding is moved into the list only after crossCache has used it. The samples are
    // stored along with it, because encodeWindow recognises a match by comparing them one by one.
    // When the list is over its limit the oldest entry goes.
    kept_.push_back({std::vector<float>(samples.begin(), samples.begin() + count), std::move(audio)});
    if (kept_.size() > kKeptEncodings)
        kept_.pop_front();
    return language;
}

// Decodes all given windows side by side at one temperature and returns one attempt per window in
// the same order. It feeds the prefixes first, then adds one token per window and step. Windows
// that are finished drop out of the batch while the others go on.
std::vector<WhisperEngine::Attempt> WhisperEngine::decodeAttempts(const std::vector<Window *> &windows,
                                                                  float temperature, const DecodingOptions &options,
                                                                  Run &run)
{
    const auto &tk = model_->tokens();
    const int vocab = model_->dimensions().vocabulary, context = model_->dimensions().textContext;
    const int n = int(windows.size());
    const LogitRules rules = makeLogitRules(options, tk, vocab, blankTokens_);
    std::vector<DecoderState> states;
    states.reserve(size_t(n));
    std::vector<std::vector<int>> prefixes;
    for (auto *w : windows) {
        states.push_back(model_->newState(w->cross));
        prefixes.push_back(w->prefix);
    }
    // The pointers are taken only after the vector is complete, since growing it could move the
    // states they point to.
    std::vector<DecoderState *> all;
    for (auto &s : states)
        all.push_back(&s);
    const auto prefill = model_->decode(pool_, all, prefixes, true);

    std::vector<Attempt> attempts(static_cast<size_t>(n));
    // Sampling depends on the window and the temperature only, not on the batch it is in.
    std::vector<std::mt19937> random;
    // Equal inputs give equal seeds and so the same draws. Offset 1000, 2000 samples and
    // temperature 0.5 give 7919000 + 62000 + 500 = 7981500.
    for (auto *w : windows)
        random.emplace_back(unsigned(w->offset * 7919 + w->samples * 31 + long(temperature * 1000)));
    std::vector<std::vector<float>> logits(static_cast<size_t>(n));
    std::vector<bool> finished(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        attempts[i].temperature = temperature;
        // The no-speech probability is read from the row of the start token, not from the last
        // row, and before the logit rules change anything. With a prompt part of 4 tokens
        // startIndex is 4, so the row covers the values from 4 * vocab up to 5 * vocab.
        std::vector<float> row(prefill[i].begin() + long(windows[i]->startIndex) * vocab,
                               prefill[i].begin() + long(windows[i]->startIndex + 1) * vocab);
        softmax(row.data(), vocab);
        attempts[i].stats.noSpeechProb = row[size_t(tk.noSpeech)];
        // The last row predicts the first token after the prefix and is where sampling begins.
        logits[i].assign(prefill[i].end() - vocab, prefill[i].end());
    }
    // At most half the context: the other half is for the prompt and the prefix.
    const int limit = std::clamp(options.sampleLength, 1, context / 2);
    std::vector<float> logprobs(static_cast<size_t>(vocab));
    for (int step = 0; step < limit; ++step) {
        std::vector<DecoderState *> next;
        std::vector<std::vector<int>> nextTokens;
        std::vector<int> who;
        for (int i = 0; i < n; ++i) {
            if (finished[i])
                continue;
            Attempt &a = attempts[i];
            auto &l = logits[i];
            // The rules change the scores in place, so they must run before the log-softmax; the
            // probabilities are then shared out among what the rules left.
            applyLogitRules(rules, a.sampled, l.data());
            logSoftmax(l.data(), vocab, logprobs.data());
            int token = 0;
            if (temperature <= 0) {
                // Temperature zero takes the most probable token, and the lowest id on a tie.
                token = int(std::max_element(logprobs.begin(), logprobs.end()) - logprobs.begin());
            } else {
                std::vector<int> order(static_cast<size_t>(vocab));
                std::iota(order.begin(), order.end(), 0);
                const int k = std::clamp(options.topK, 1, vocab);
                // Only the first k places are sorted, which is all the draw below looks at.
                std::partial_sort(order.begin(), order.begin() + k, order.end(),
                                  [&](int x, int y) { return l[size_t(x)] > l[size_t(y)]; });
                std::vector<double> weights;
                for (int c = 0; c < k; ++c) {
                    const float v = l[size_t(order[size_t(c)])];
                    // Scores are taken relative to the best one, so the largest weight is 1 and
                    // the exponential cannot overflow. At temperature 0.5, scores 3 and 2 give
                    // weights 1 and exp(-2), about 0.135. A token with a non-finite score gets
                    // weight 0 and is not drawn.
                    weights.push_back(std::isfinite(v) ? std::exp(double(v - l[size_t(order[0])]) / temperature) : 0.0);
                }
                std::discrete_distribution<int> pick(weights.begin(), weights.end());
                token = order[size_t(pick(random[size_t(i)]))];
            }
            // The log probability comes from the scores without the temperature, so averages from
            // attempts at different temperatures can be compared.
            const float lp = logprobs[size_t(token)];
            if (a.sampled.empty() && token != tk.endOfText)
                a.stats.firstTokenLogProb = lp;
            a.sumLogProb += lp;
            // A window also ends when its state has no room for a further token. The token just
            // chosen is then kept but not fed back.
            if (token == tk.endOfText || states[i].length + 1 >= context) {
                if (token != tk.endOfText)
                    a.sampled.push_back(token);
                finished[i] = true;
                continue;
            }
            a.sampled.push_back(token);
            next.push_back(&states[i]);
            nextTokens.push_back({token});
            // Records which window each batch entry belongs to. If windows 0 and 2 are still
            // running, who is 0, 2 and the second output goes back to window 2.
            who.push_back(i);
        }
        // Finished windows are reported as well, with their final token count, until one answer
        // stops the run.
        for (int i = 0; i < n; ++i)
            if (run.stop(windows[i]->id, int(attempts[i].sampled.size())))
                break;
        // The last permitted step skips the decoder, because nothing would sample from its output.
        // After a stop the tokens gathered so far are still returned.
        if (run.aborted || next.empty() || step + 1 == limit)
            break;
        auto out = model_->decode(pool_, next, nextTokens, false);
        for (size_t j = 0; j < who.size(); ++j)
            logits[size_t(who[j])] = std::move(out[j]);
    }
    for (auto &a : attempts) {
        // The extra one stands for the end of text and also avoids a division by zero when nothing
        // was sampled. Four tokens with a sum of -2.5 average -0.5.
        a.stats.averageLogProb = a.sumLogProb / float(a.sampled.size() + 1);
        std::vector<int> text;
        // Ids from the end of text upwards are not ordinary text, so timestamps do not affect the
        // compression ratio.
        for (int t : a.sampled)
            if (t < tk.endOfText)
                text.push_back(t);
        a.stats.compressionRatio = compressionRatio(tokenizer_->bytes(text));
    }
    return attempts;
}

// Gives the segments word times by feeding the finished text through the decoder once more and
// reading the attention of the alignment heads. text holds the ordinary tokens of all segments in
// order, and segmentTextCounts says how many belong to each, so the counts must add up to its
// length.
void WhisperEngine::addWords(const Window &window, const std::vector<int> &text, std::vector<Segment> &segments,
                             const std::vector<int> &segmentTextCounts)
{
    const auto &tk = model_->tokens();
    const int vocab = model_->dimensions().vocabulary, frames = model_->dimensions().audioContext;
    const auto &heads = model_->alignmentHeads();
    // With no text or no alignment heads the segments simply keep empty word lists.
    if (text.empty() || heads.empty())
        return;
    std::vector<int> sequence = {tk.startOfTranscript, tk.languageToken(window.language), window.taskToken,
                                 tk.noTimestamps};
    // A row predicts the token after it. With four forced tokens in front, row 3 is the one that
    // predicts the first text token.
    const int textRow0 = int(sequence.size()) - 1; // the row whose output is the first text token
    sequence.insert(sequence.end(), text.begin(), text.end());
    sequence.push_back(tk.endOfText);
    // A sequence longer than the decoder's context cannot be fed, so the segments are left without
    // words.
    if (int(sequence.size()) > model_->dimensions().textContext)
        return;
    DecoderState state = model_->newState(window.cross);
    std::vector<DecoderState *> states{&state};
    std::vector<AlignmentScores> scores;
    const auto logits = model_->decode(pool_, states, {sequence}, true, &scores);

    // One row per text token plus a last one that predicts the end of text.
    const int rows = int(text.size()) + 1;
    std::vector<float> probabilities;
    // A word's probability is that of its tokens among the ordinary tokens.
    for (int k = 0; k + 1 < rows; ++k) {
        // The row is cut off before the end-of-text id, so the softmax shares the probability
        // among ordinary tokens only.
        std::vector<float> row(logits[0].begin() + long(textRow0 + k) * vocab,
                               logits[0].begin() + long(textRow0 + k) * vocab + tk.endOfText);
        softmax(row.data(), tk.endOfText);
        probabilities.push_back(row[size_t(text[size_t(k)])]);
    }
    // Only the frames that hold the window's audio take part.
    const int cols = std::clamp(int((window.samples + kSamplesPerTimestamp - 1) / kSamplesPerTimestamp), 1, frames);
    // Each head's weights are normalised per frame over the whole forced
    // sequence (start, language, task, the text, end); only then are the
    // rows of the text cut out.
    const int all = int(sequence.size());
    std::vector<float> matrix(size_t(rows) * cols, 0.0f);
    for (const auto &head : scores[0]) {
        std::vector<float> w(size_t(all) * cols);
        for (int r = 0; r < all; ++r) {
            // Each row is first cut to the frames with audio and then normalised, so frames past
            // the audio take no share of the weight.
            std::copy_n(head.begin() + long(r) * frames, cols, w.begin() + long(r) * cols);
            softmax(w.data() + size_t(r) * cols, cols);
        }
        std::vector<float> cut(size_t(rows) * cols);
        for (int c = 0; c < cols; ++c) {
            // Every frame is brought to mean 0 and deviation 1 over the rows, so that a frame all
            // tokens attend to does not dominate. For two rows with 0.1 and 0.3 the mean is 0.2
            // and the deviation 0.1, which gives -1 and 1.
            double mean = 0, var = 0;
            for (int r = 0; r < all; ++r)
                mean += w[size_t(r) * cols + c];
            mean /= all;
            for (int r = 0; r < all; ++r)
                var += (w[size_t(r) * cols + c] - mean) * (w[size_t(r) * cols + c] - mean);
            // The floor only keeps a frame that every row weighs alike from dividing by zero.
            const double sd = std::max(double(kStdFloor), std::sqrt(var / all));
            for (int r = 0; r < rows; ++r)
                cut[size_t(r) * cols + c] = float((w[size_t(textRow0 + r) * cols + c] - mean) / sd);
        }
        // The median runs along each row, so filtering after the cut changes nothing.
        cut = medianFilterRows(cut, rows, cols, kMedianFilterWidth);
        // Dividing by the number of heads while adding makes the matrix their average.
        for (size_t i = 0; i < cut.size(); ++i)
            matrix[i] += cut[i] / float(scores[0].size());
    }
    // Words never run across a segment boundary.
    std::vector<WordTokens> split;
    int first = 0;
    for (int count : segmentTextCounts) {
        // first marks where the segment's tokens begin in text, and a segment with a count of 0
        // yields an empty range.
        const auto part = splitIntoWords(*tokenizer_, std::vector<int>(text.begin() + first, text.begin() + first + count));
        split.insert(split.end(), part.begin(), part.end());
        first += count;
    }
    // The end of text is added as a word of its own so that the last row of the matrix has an
    // owner too. It is taken off again after timing, before punctuation is merged.
    split.push_back({QString(), {tk.endOfText}});
    auto words = timeWords(split, matrix, rows, cols, probabilities);
    if (!words.empty() && words.back().tokens == std::vector<int>{tk.endOfText})
        words.pop_back();
    mergePunctuation(words);

    const float offset = float(window.offset) / float(kSampleRate);
    // Measured from the start of the window, so word times are capped with it before the offset is
    // added. In a window of 12 s at offset 30 s, a word ending at 12.4 s ends at 42 s.
    const float windowEnd = float(window.samples) / float(kSampleRate);
    size_t wi = 0;
    int consumed = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        const int segmentEnd = consumed + segmentTextCounts[s];
        std::vector<WordTiming> timings;
        int cursor = consumed;
        // Words are handed out whole and in order until the segment's token count is reached. With
        // counts 3 and 2 and words of 2, 1 and 2 tokens, the first two words go to the first
        // segment and the third to the second. The last segment takes whatever remains, so no word
        // is lost.
        while (wi < words.size() && (cursor < segmentEnd || s + 1 == segments.size())) {
            const auto &w = words[wi];
            timings.push_back({w.text, offset + std::min(w.start, windowEnd), offset + std::min(w.end, windowEnd),
                               w.probability});
            cursor += int(w.tokens.size());
            ++wi;
        }
        consumed = std::max(segmentEnd, cursor);
        segments[s].words = std::move(timings);
    }
}

// Returns one outcome per input array in the same order. Arrays advance independently through
// their own seek position but share the decoder batch. A failure ends only the arrays it concerns,
// apart from the two argument checks at the top, which throw for the whole call.
std::vector<Outcome> WhisperEngine::transcribe(const std::vector<std::vector<float>> &arrays,
                                               const DecodingOptions &options, const DecodingCallback &callback)
{
    if (arrays.size() > size_t(kMaxBatchArrays))
        throw QsError(QStringLiteral("At most eight sample arrays can be decoded at once."));
    const auto &tk = model_->tokens();
    // Checked before any encoding is done. The language is ignored when detection is asked for, so
    // an unknown one is then no error.
    if (options.language && !options.detectLanguage && tk.languageToken(*options.language) < 0)
        throw QsError(QStringLiteral("The speech model does not know the language \"%1\".").arg(*options.language));
    Run run;
    run.callback = &callback;

    // Progress of one input array. seek and end are sample positions, and once error is set the
    // array gets no more windows.
    struct ArrayState {
        long seek = 0;
        long end = 0;
        QString language;
        TranscriptionResult result;
        std::exception_ptr error;
    };
    const long clip = long(std::max(0.0f, options.windowClipTime) * kSampleRate);
    std::vector<ArrayState> state(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) {
        state[i].end = long(arrays[i].size());
        if (!options.clipTimestamps.empty()) {
            // The first clip time is the start and the second the end; further entries are not
            // read. Both are clamped, so the range stays inside the array and its end is not
            // before its start.
            state[i].seek = std::clamp(long(options.clipTimestamps[0] * kSampleRate), 0L, state[i].end);
            if (options.clipTimestamps.size() > 1)
                state[i].end = std::clamp(long(options.clipTimestamps[1] * kSampleRate), state[i].seek, state[i].end);
        }
        if (options.maxWindowSeek)
            state[i].end = std::min(state[i].end, long(*options.maxWindowSeek * kSampleRate));
    }
    const std::vector<float> temperatures = fallbackTemperatures(options);
    int windowIds = 0;
    // Each round takes at most one window per array, because where the next window starts depends
    // on what was decoded in this one.
    while (!run.aborted) {
        std::vector<std::unique_ptr<Window>> windows;
        for (size_t i = 0; i < arrays.size() && !run.aborted; ++i) {
            ArrayState &a = state[i];
            const long left = a.end - a.seek;
            // A tail shorter than the clip time holds no more words worth decoding.
            if (a.error || left <= 0 || (a.seek > 0 && left < clip))
                continue;
            try {
                const int id = windowIds++;
                auto w = prepareWindow(arrays[i].data() + a.seek, left, a.seek, [&] { return run.stop(id, 0); });
                // Null means the callback stopped the run during encoding, so the remaining arrays
                // are not prepared either.
                if (!w)
                    break;
                w->array = int(i);
                w->id = id;
                // The language is settled on the array's first window and kept for later ones, so
                // one transcript does not change language between windows.
                if (a.language.isEmpty())
                    a.language = (options.language && !options.detectLanguage) ? *options.language : detect(*w);
                w->language = a.language;
                if (options.promptTokens && !options.promptTokens->empty()) {
                    // One place in this half of the context goes to the start-of-previous token.
                    // With a context of 448 the last 223 prompt tokens are kept, since the most
                    // recent ones are at the end.
                    const int keep = model_->dimensions().textContext / 2 - 1;
                    const auto &p = *options.promptTokens;
                    w->prefix.push_back(tk.startOfPrevious);
                    w->prefix.insert(w->prefix.end(), p.end() - std::min<long>(keep, long(p.size())), p.end());
                }
                // Recorded after the prompt and before the start token goes in, as decodeAttempts
                // uses it to find that token's row.
                w->startIndex = int(w->prefix.size());
                w->prefix.push_back(tk.startOfTranscript);
                w->prefix.push_back(tk.languageToken(a.language));
                w->taskToken = options.task == Task::Translate ? tk.translate : tk.transcribe;
                w->prefix.push_back(w->taskToken);
                if (!options.usePrefillPrompt) // the model writes language and task itself
                    w->prefix.resize(size_t(w->startIndex + 1));
                if (options.withoutTimestamps)
                    w->prefix.push_back(tk.noTimestamps);
                if (options.prefixTokens)
                    w->prefix.insert(w->prefix.end(), options.prefixTokens->begin(), options.prefixTokens->end());
                // The prompt and prefix come from the caller, so ids are checked before they reach
                // the decoder. The exception is caught just below and becomes the error of this
                // array alone.
                for (int t : w->prefix)
                    if (t < 0 || t >= model_->dimensions().vocabulary)
                        throw QsError(QStringLiteral("A forced token is outside the speech model's vocabulary."));
                windows.push_back(std::move(w));
            } catch (...) {
                a.error = std::current_exception();
            }
        }
        // A stop during preparation drops the windows of this round but keeps the segments of
        // earlier rounds.
        if (windows.empty() || run.aborted)
            break;

        std::vector<Window *> pending;
        for (auto &w : windows)
            pending.push_back(w.get());
        std::vector<Attempt> chosen(windows.size());
        std::vector<size_t> indexOf(windows.size());
        // The first pass decodes all windows, and later ones only those whose statistics call for
        // another try. The newest attempt replaces the one before, so if none satisfies
        // needsFallback the last one is used.
        for (float t : temperatures) {
            std::vector<Attempt> attempts;
            try {
                attempts = decodeAttempts(pending, t, options, run);
            } catch (...) {
                // The batch is decoded as a whole, so a failure cannot be pinned on one window and
                // all arrays still pending receive it. Windows accepted at an earlier temperature
                // go on as usual.
                for (auto *w : pending)
                    state[size_t(w->array)].error = std::current_exception();
                pending.clear();
                break;
            }
            std::vector<Window *> again;
            for (size_t j = 0; j < pending.size(); ++j) {
                // pending shrinks from pass to pass, so its positions no longer match those of
                // windows and the index is looked up by pointer.
                const size_t k = size_t(std::find_if(windows.begin(), windows.end(),
                                                     [&](const auto &w) { return w.get() == pending[j]; })
                                        - windows.begin());
                chosen[k] = std::move(attempts[j]);
                if (needsFallback(chosen[k].stats, options))
                    again.push_back(pending[j]);
            }
            pending = std::move(again);
            if (pending.empty() || run.aborted)
                break;
        }
        for (size_t k = 0; k < windows.size(); ++k) {
            const Window &w = *windows[k];
            ArrayState &a = state[size_t(w.array)];
            if (a.error)
                continue;
            try {
                const Attempt &at = chosen[k];
                // A silent window adds no segments, and the array moves on by the window's whole
                // length.
                if (isSilence(at.stats, options)) {
                    a.seek += w.samples;
                    continue;
                }
                // Starts as the whole window and is handed to splitSegments, which can set how far
                // the decoded segments allow the array to move.
                long advance = w.samples;
                const auto raw = splitSegments(at.sampled, tk, w.samples, advance);
                std::vector<Segment> segments;
                std::vector<int> text, counts;
                const float offset = float(w.offset) / float(kSampleRate);
                for (const auto &r : raw) {
                    Segment s;
                    // A random or confused model may name times past the window's audio.
                    const float windowSeconds = float(w.samples) / float(kSampleRate);
                    s.start = offset + std::min(r.start, windowSeconds);
                    // The end is kept between the capped start and the window's end. In a 10 s
                    // window, a segment from 9 to 12 ends at 10, and one from 9 to 8 ends at 9, so
                    // no segment has a negative length.
                    s.end = offset + std::clamp(r.end, std::min(r.start, windowSeconds), windowSeconds);
                    s.tokens = r.tokens;
                    std::vector<int> own;
                    for (int t : r.tokens)
                        if (t < tk.endOfText)
                            own.push_back(t);
                    s.text = tokenizer_->decode(options.skipSpecialTokens ? own : r.tokens, options.skipSpecialTokens);
                    text.insert(text.end(), own.begin(), own.end());
                    // addWords uses these counts to divide the joined text among the segments, so
                    // each segment needs an entry even if it is 0.
                    counts.push_back(int(own.size()));
                    segments.push_back(std::move(s));
                }
                // Word times cost another decoder pass, so they are left out once the run is
                // stopped.
                if (options.wordTimestamps && !run.aborted)
                    addWords(w, text, segments, counts);
                for (auto &s : segments) {
                    a.result.text += s.text;
                    a.result.segments.push_back(std::move(s));
                }
                // Moving on by at least one sample guarantees that the outer loop ends even if the
                // advance comes out as 0.
                a.seek += std::max(1L, advance);
            } catch (...) {
                a.error = std::current_exception();
            }
        }
    }
    std::vector<Outcome> outcomes;
    for (auto &a : state) {
        // An error replaces the whole result of its array, including segments from windows that
        // had succeeded.
        if (a.error)
            outcomes.emplace_back(a.error);
        else {
            // Stays empty if the array had no window to decode, for example when it holds no
            // samples.
            a.result.language = a.language;
            outcomes.emplace_back(std::vector<TranscriptionResult>{std::move(a.result)});
        }
    }
    return outcomes;
}

} // namespace qs::speech
