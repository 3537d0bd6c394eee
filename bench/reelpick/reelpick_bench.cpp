// Picks the reels of a three-hour class with steady speech and writing, and
// reports how long the chooser takes. Exit status 1 when it takes a second or more.
#include "reels/reel_chooser.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <random>

using namespace qs;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double duration = 3 * 3600;
    // The fixed seed gives the same class on every run with the same standard library, so timings
    // can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const QStringList vocabulary{"array",  "loop",   "index", "pointer", "trick", "remember", "kyun", "dekho",
                                 "matrix", "vector", "graph", "node",    "so",    "chalo",    "aur",  "value"};

    QList<TranscriptWord> words;
    double t = 0;
    while (t < duration) {
        // Gives 6 to 19 words. Each lasts 0.3 s and starts 0.4 s after the previous one; a pause
        // of up to 1.5 s follows the sentence.
        const int count = 6 + int(unit(random) * 14);
        for (int k = 0; k < count && t < duration; ++k) {
            QString text = vocabulary[int(unit(random) * vocabulary.size())];
            // Only the last word gets a mark, about one in five a question. A sentence cut off by
            // the end of the class stays without one.
            if (k + 1 == count)
                text += unit(random) < 0.2 ? "?" : ".";
            words.append({text, t, t + 0.3, false});
            t += 0.4;
        }
        t += unit(random) * 1.5;
    }
    std::vector<Stroke> strokes;
    // Strokes start 1 to 5 s apart and last up to 2 s, so neighbours can overlap.
    for (double s = 0; s < duration; s += 1 + unit(random) * 4)
        strokes.push_back({s, s + unit(random) * 2});

    // The clock covers splitting, picking and titling; generating the class and printing stay
    // outside.
    const auto begin = std::chrono::steady_clock::now();
    const QList<Sentence> sentences = Sentence::split(words);
    const QList<Choice> choices = ReelChooser::pick(sentences, strokes, ReelChooser::wanted(duration), {});
    QStringList titles;
    for (const Choice &choice : choices)
        titles.append(ReelChooser::title(sentences, choice));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    std::printf("words %lld, sentences %lld, strokes %zu\n", (long long)words.size(), (long long)sentences.size(),
                strokes.size());
    for (qsizetype k = 0; k < choices.size(); ++k)
        std::printf("reel %lld: sentences %lld...%lld, %s\n", (long long)k + 1, (long long)choices[k].first,
                    (long long)choices[k].last, qPrintable(titles[k]));
    std::printf("picked in %.3f s\n", seconds);
    return seconds < 1 ? 0 : 1;
}
