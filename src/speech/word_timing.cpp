/*
 * Finds when each word is spoken from a matrix that scores text tokens against audio frames.
 * splitIntoWords groups tokens into words, timeWords runs dynamicTimeWarping over the negated
 * matrix and reads word times off the path, and mergePunctuation folds separate marks into their
 * neighbours. timeWords matches words to matrix rows purely by counting tokens, so the words must
 * keep every token in order. medianFilterRows smooths such a matrix row by row and shares no state
 * with the rest.
 */
#include "speech/word_timing.h"

#include "speech/tokenizer.h"

#include <algorithm>
#include <limits>

namespace qs::speech {
namespace {

// The straight quotes are in both this set and kClosing. mergePunctuation tells the two uses apart
// by the leading space: with one the quote opens, without one it closes.
const QString kOpening = QStringLiteral("\"'“¿([{-");
// Devanagari sentence marks and the ellipsis close a word like a full stop.
const QString kClosing = QStringLiteral("\"'.。,，!！?？:：”)]}、।॥…");
const QString kAsciiPunctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");

// Only ASCII punctuation stands apart: any other mark (a danda, an ellipsis,
// a curly quote) stays in the word it is written against.
bool isAsciiPunctuation(const QString &s)
{
    // A token such as " (" counts as punctuation despite its space, while a piece of nothing but
    // spaces does not.
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    return std::all_of(t.begin(), t.end(), [](QChar c) { return kAsciiPunctuation.contains(c); });
}

// Counts the continuation bytes that the last lead byte still waits for. The bytes E0 A4 leave
// need at 1, so the answer is false; a third byte such as B9 brings it to 0. Empty input is
// complete, and so is a stray continuation byte, which matches no branch.
bool completeUtf8(const QByteArray &b)
{
    int need = 0;
    for (char ch : b) {
        const uchar c = uchar(ch);
        if (need > 0) {
            // Answering true makes splitIntoWords emit the piece instead of gathering more tokens
            // behind a sequence that can no longer be completed.
            if ((c & 0xC0) != 0x80)
                return true; // malformed: let it through as it is
            --need;
        } else if (c >= 0xF0)
            need = 3;
        else if (c >= 0xE0)
            need = 2;
        else if (c >= 0xC0)
            need = 1;
    }
    return need == 0;
}

} // namespace

// The width must be odd: the inner loop fills 2 * half + 1 slots, which equals the window's size
// only then.
std::vector<float> medianFilterRows(const std::vector<float> &values, int rows, int cols, int width)
{
    const int half = width / 2;
    // Past this check one reflection always lands inside the row. With width 7, rows of 3 columns
    // come back unfiltered; with 4 columns, index -3 reflects to 3, the last one.
    if (cols <= half)
        return values;
    std::vector<float> out(values.size());
    std::vector<float> window(static_cast<size_t>(width));
    for (int r = 0; r < rows; ++r) {
        const float *row = values.data() + size_t(r) * cols;
        for (int c = 0; c < cols; ++c) {
            for (int k = -half; k <= half; ++k) {
                int i = c + k;
                // The edge value itself is not repeated: in a row of 10 columns, index -1 reads 1
                // and index 10 reads 8.
                if (i < 0)
                    i = -i;
                if (i >= cols)
                    i = 2 * (cols - 1) - i;
                window[size_t(k + half)] = row[std::clamp(i, 0, cols - 1)];
            }
            // Only the middle element has to be in its sorted place. The window is refilled for
            // each column, so the reordering does no harm.
            std::nth_element(window.begin(), window.begin() + half, window.end());
            out[size_t(r) * cols + c] = window[size_t(half)];
        }
    }
    return out;
}

// Fills a table of cheapest sums with an extra row and column in front, then walks back from the
// last cell. The infinite border with a single 0 in its corner forces the path to begin at the
// first cell. For the costs {0, 1; 1, 0} the path is (0, 0), (1, 1).
std::pair<std::vector<int>, std::vector<int>> dynamicTimeWarping(const std::vector<float> &x, int rows, int cols)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const int w = cols + 1;
    std::vector<float> cost(size_t(rows + 1) * w, kInf);
    std::vector<signed char> trace(size_t(rows + 1) * w, -1);
    cost[0] = 0;
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            const float diag = cost[size_t(i - 1) * w + j - 1], up = cost[size_t(i - 1) * w + j],
                        left = cost[size_t(i) * w + j - 1];
            // The trace holds 0 for diagonal, 1 for up and 2 for left. The strict comparisons make
            // a tie go to the diagonal first, then to up.
            float best = diag;
            signed char t = 0;
            if (up < best) {
                best = up;
                t = 1;
            }
            if (left < best) {
                best = left;
                t = 2;
            }
            cost[size_t(i) * w + j] = x[size_t(i - 1) * cols + j - 1] + best;
            trace[size_t(i) * w + j] = t;
        }
    std::vector<int> textIndices, timeIndices;
    int i = rows, j = cols;
    while (i > 0 && j > 0) {
        textIndices.push_back(i - 1);
        timeIndices.push_back(j - 1);
        const signed char t = trace[size_t(i) * w + j];
        if (t == 0) {
            --i;
            --j;
        } else if (t == 1)
            --i;
        else
            --j;
    }
    // Off the grid's edge the path runs straight to the origin.
    while (i > 1) {
        // With finite sums i and j reach 0 together and nothing is added here. NaN costs fail both
        // comparisons and default to the diagonal, which can reach column 0 with rows left over;
        // those rows get frame 0.
        --i;
        textIndices.push_back(i - 1);
        timeIndices.push_back(0);
    }
    // The walk collected the steps from the end, and timeWords needs them in rising order.
    std::reverse(textIndices.begin(), textIndices.end());
    std::reverse(timeIndices.begin(), timeIndices.end());
    return {textIndices, timeIndices};
}

std::vector<WordTokens> splitIntoWords(const Tokenizer &tokenizer, const std::vector<int> &tokens)
{
    // First the smallest pieces that decode to whole characters.
    std::vector<WordTokens> pieces;
    // Tokens wait here until their joined bytes end on a whole character, since one character may
    // be spread over several tokens.
    std::vector<int> current;
    for (int t : tokens) {
        current.push_back(t);
        const QByteArray b = tokenizer.bytes(current);
        if (tokenizer.isSpecial(t) || completeUtf8(b)) {
            pieces.push_back({tokenizer.isSpecial(t) ? QString() : QString::fromUtf8(b), current});
            current.clear();
        }
    }
    // The input ended inside a character. Its tokens are kept all the same, so that the token
    // count still matches the matrix rows.
    if (!current.empty())
        pieces.push_back({QString::fromUtf8(tokenizer.bytes(current)), current});
    std::vector<WordTokens> words;
    for (auto &p : pieces) {
        const bool special = p.tokens.size() == 1 && tokenizer.isSpecial(p.tokens[0]);
        // A piece after a special token starts a word of its own, so text never joins the special
        // token's empty text. The words.empty() test also guards the words.back() calls after it.
        const bool startsWord = special || p.text.startsWith(QLatin1Char(' ')) || isAsciiPunctuation(p.text)
                                || words.empty() || (words.back().tokens.size() == 1 && tokenizer.isSpecial(words.back().tokens[0]));
        if (startsWord)
            words.push_back(std::move(p));
        else {
            words.back().text += p.text;
            words.back().tokens.insert(words.back().tokens.end(), p.tokens.begin(), p.tokens.end());
        }
    }
    return words;
}

// Joins text, tokens and times, but the probability stays that of the word which takes the mark
// in. The first loop runs backwards, so a run of opening marks piles up on one word and an erase
// never shifts an index still to be visited.
void mergePunctuation(std::vector<TimedWord> &words)
{
    // Opening marks join the word that follows.
    for (int i = int(words.size()) - 2; i >= 0; --i) {
        const QString t = words[size_t(i)].text.trimmed();
        // The size test also rejects empty text, which contains() would report as found.
        if (t.size() == 1 && kOpening.contains(t) && words[size_t(i)].text.startsWith(QLatin1Char(' '))) {
            auto &next = words[size_t(i + 1)];
            next.text = words[size_t(i)].text + next.text;
            next.tokens.insert(next.tokens.begin(), words[size_t(i)].tokens.begin(), words[size_t(i)].tokens.end());
            next.start = words[size_t(i)].start;
            words.erase(words.begin() + i);
        }
    }
    // Closing marks join the word before.
    for (size_t i = 1; i < words.size();) {
        const QString &t = words[i].text;
        // The isEmpty test is needed because all_of is true for an empty range, which would merge
        // the textless special tokens.
        if (!t.startsWith(QLatin1Char(' ')) && !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
                return kClosing.contains(c);
            })) {
            auto &prev = words[i - 1];
            prev.text += t;
            prev.tokens.insert(prev.tokens.end(), words[i].tokens.begin(), words[i].tokens.end());
            prev.end = words[i].end;
            // The index stays put, as the next word has moved into this place; in "word", ",",
            // "\"" both marks end up on the first. The reference t is dead after the erase.
            words.erase(words.begin() + long(i));
        } else
            ++i;
    }
}

// With words of 2 and 1 tokens and 4 rows, the first word runs from row 0's time to row 2's and
// the second from row 2's to row 3's. The extra last row thus supplies the end of the last word.
std::vector<TimedWord> timeWords(const std::vector<WordTokens> &words, const std::vector<float> &matrix, int rows,
                                 int cols, const std::vector<float> &tokenProbabilities)
{
    std::vector<TimedWord> out;
    if (rows <= 0 || cols <= 0)
        return out;
    // A high value in the matrix means a good match, while the path search looks for the lowest
    // sum.
    std::vector<float> cost(matrix.size());
    for (size_t i = 0; i < matrix.size(); ++i)
        cost[i] = -matrix[i];
    const auto [textIdx, timeIdx] = dynamicTimeWarping(cost, rows, cols);
    // The time at which the path first enters each row.
    std::vector<float> rowStart(size_t(rows), 0.0f);
    // Row indices never fall along the path, so a change of row marks its earliest frame. Frame 50
    // gives 1.0 s.
    int seen = -1;
    for (size_t k = 0; k < textIdx.size(); ++k)
        if (textIdx[k] != seen) {
            seen = textIdx[k];
            rowStart[size_t(seen)] = float(timeIdx[k]) * kSecondsPerAudioFrame;
        }
    int boundary = 0;
    for (const auto &w : words) {
        const int next = boundary + int(w.tokens.size());
        TimedWord t;
        t.text = w.text;
        t.tokens = w.tokens;
        // Words past the last row take that row's time as both start and end.
        t.start = rowStart[size_t(std::min(boundary, rows - 1))];
        t.end = rowStart[size_t(std::min(next, rows - 1))];
        float p = 0;
        int counted = 0;
        // Averages only the tokens that have a probability; a word with none gets 0.
        for (int k = boundary; k < next && k < int(tokenProbabilities.size()); ++k, ++counted)
            p += tokenProbabilities[size_t(k)];
        t.probability = counted ? p / float(counted) : 0.0f;
        out.push_back(std::move(t));
        boundary = next;
    }
    return out;
}

} // namespace qs::speech
