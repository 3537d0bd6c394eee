// Splits classes of awkward shapes into sections and reports how long each
// split takes, next to one pass of the word keys over the same words (the
// least any split must do). Exit status 1 when a split takes a second or more.
//
//   one time:   100,000 words at one time, each ending a sentence, and one word three hours later
//   3-hour:     a three-hour class of steady speech: sentences, pauses, topics that change
//   every word: 100,000 words over three hours, every one a candidate
#include "notes/section_splitter.h"
#include "notes/words.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <random>

using namespace qs;

namespace {

constexpr double kThreeHours = 3 * 3600;

QList<TranscriptWord> oneTime()
{
    QList<TranscriptWord> words;
    for (int i = 0; i < 100000; ++i)
        words.append({QStringLiteral("topic%1.").arg(i % 500), 1000, 1000, false});
    words.append({QStringLiteral("later"), kThreeHours - 1, kThreeHours, false});
    return words;
}

QList<TranscriptWord> steadyClass(std::mt19937 &random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const QStringList topics[] = {{"array", "loop", "index", "pointer", "matrix", "vector"},
                                  {"graph", "node", "edge", "path", "tree", "search"},
                                  {"recursion", "stack", "base", "factorial", "call", "frame"}};
    const QStringList common{"the", "and", "so", "dekho", "aur", "toh", "hai", "chalo"};
    QList<TranscriptWord> words;
    double t = 0;
    while (t < kThreeHours) {
        const QStringList &topic = topics[int(t / 1200) % 3];
        const int count = 6 + int(unit(random) * 14);
        for (int k = 0; k < count && t < kThreeHours; ++k) {
            QString text = unit(random) < 0.4 ? common[int(unit(random) * common.size())]
                                              : topic[int(unit(random) * topic.size())];
            if (k + 1 == count)
                text += unit(random) < 0.2 ? "?" : ".";
            words.append({text, t, t + 0.3, false});
            t += 0.4;
        }
        t += unit(random) * 1.5;
    }
    return words;
}

QList<TranscriptWord> everyWord(std::mt19937 &random)
{
    const QStringList vocabulary{"array", "loop", "index", "pointer", "graph", "node", "edge", "recursion"};
    QList<TranscriptWord> words;
    const double step = kThreeHours / 100000;
    for (int i = 0; i < 100000; ++i)
        words.append({vocabulary[int(random() % vocabulary.size())] + '.', i * step, i * step + step / 2, false});
    return words;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::mt19937 random(11);
    std::vector<double> pictures;
    for (double s = 30; s < kThreeHours; s += 300)
        pictures.push_back(s);

    const struct {
        const char *name;
        QList<TranscriptWord> words;
    } cases[] = {{"one time", oneTime()}, {"3-hour", steadyClass(random)}, {"every word", everyWord(random)}};
    bool fast = true;
    for (const auto &c : cases) {
        auto began = std::chrono::steady_clock::now();
        qsizetype content = 0;
        for (const TranscriptWord &w : c.words)
            content += Words::content(w.text).has_value();
        const double keys = seconds(began);

        began = std::chrono::steady_clock::now();
        const auto sections = SectionSplitter::split(c.words, kThreeHours, pictures);
        const double split = seconds(began);
        fast = fast && split < 1;
        std::printf("sections %s: %lld words, %zu sections, split in %.3f s (%.1fx one key pass of %.3f s)\n",
                    c.name, (long long)c.words.size(), sections.size(), split, split / keys, keys);
    }
    return fast ? 0 : 1;
}
