#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace qs::speech {

class Tokenizer;

inline constexpr int kMedianFilterWidth = 7;
inline constexpr float kSecondsPerAudioFrame = 0.02f; // one encoder output frame

// Median of each row's values over a window of width (odd) columns, edges reflected.
std::vector<float> medianFilterRows(const std::vector<float> &values, int rows, int cols, int width);

// The cheapest monotonic path through a rows x cols cost matrix from (0, 0) to
// (rows-1, cols-1): the row and column index of each step.
std::pair<std::vector<int>, std::vector<int>> dynamicTimeWarping(const std::vector<float> &cost, int rows, int cols);

// The text tokens split into words: a new word starts at a token that begins
// with a space or is ASCII punctuation; multi-token characters stay together.
struct WordTokens {
    QString text;
    std::vector<int> tokens;
};
std::vector<WordTokens> splitIntoWords(const Tokenizer &tokenizer, const std::vector<int> &tokens);

struct TimedWord {
    QString text;
    std::vector<int> tokens;
    float start = 0;
    float end = 0;
    float probability = 0;
};

// Attaches opening punctuation to the word after it and closing punctuation
// (with the danda, double danda and ellipsis) to the word before it.
void mergePunctuation(std::vector<TimedWord> &words);

// Word times from the alignment matrix (rows = text tokens + 1, cols = audio frames):
// the path's first step into each row gives the time the row's token starts.
std::vector<TimedWord> timeWords(const std::vector<WordTokens> &words, const std::vector<float> &matrix, int rows,
                                 int cols, const std::vector<float> &tokenProbabilities);

} // namespace qs::speech
