#include "notes/basic_notes_provider.h"
#include "transcript_words.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace qs;
using notestest::spoken;

namespace {

SectionText section(const QString &text)
{
    const auto words = spoken(text);
    return {0, words.isEmpty() ? 0 : words.last().end, words};
}

std::vector<WrittenSection> write(const std::vector<SectionText> &sections)
{
    BasicNotesProvider provider;
    return provider.write(sections, QStringLiteral("Title"), CaptionScript::hinglish);
}

QStringList texts(const QList<TranscriptWord> &words)
{
    QStringList out;
    for (const auto &w : words)
        out << w.text;
    return out;
}

QString numbered(const QString &stem, int from, int count)
{
    QStringList words;
    for (int i = from; i < from + count; ++i)
        words << QStringLiteral("%1%2").arg(stem).arg(QChar(u'a' + (i / 26) % 26)) + QChar(u'a' + i % 26);
    return words.join(' ');
}

} // namespace

TEST(BasicNotes, Headings)
{
    const struct {
        const char *name;
        std::vector<QString> sections;
        std::size_t index;
        QString heading;
    } cases[] = {
        {"no words", {""}, 0, "Part 1"},
        {"every content word once", {"alpha beta gamma", "delta epsilon"}, 1, "Part 2"},
        {"order of first appearance, not weight", {"alpha zeta zeta zeta zeta alpha"}, 0, "Alpha, zeta"},
        {"three by weight, shown by position", {"kappa lambda sigma omega kappa lambda sigma omega omega"}, 0,
         "Kappa, lambda, omega"},
        {"a word and its plural", {"cell cells cell energy cells cell energy"}, 0, "Cell, energy"},
        {"stop words and fillers count as words only", {"the the um um matter matter"}, 0, "Matter"},
        {"upper case may be longer", {"ßeta ßeta"}, 0, "SSeta"},
        {"Devanagari", {"ऊर्जा ऊर्जा गति गति"}, 0, "ऊर्जा, गति"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SectionText> sections;
        for (const QString &s : c.sections)
            sections.push_back(section(s));
        EXPECT_EQ(write(sections).at(c.index).heading, c.heading);
    }
}

TEST(BasicNotes, WordsCommonToEverySectionWeighLess)
{
    // "matter" twice in all three sections: ln(4/3 + 0.5) an occurrence,
    // against ln(4 + 0.5) for words of this section alone.
    const auto notes = write({section("matter matter atom atom energy energy force force"),
                              section("matter matter planet"), section("matter matter river")});
    EXPECT_EQ(notes[0].heading, "Atom, energy, force");
    EXPECT_EQ(notes[1].heading, "Matter");
}

TEST(BasicNotes, SentencesSplitAtPausesEndMarksAndLongRuns)
{
    // A pause of exactly 0.8 s keeps the sentence; more splits it.
    QList<TranscriptWord> words{{"one", 0, 1.0, false}, {"two", 1.8, 2.0, false}, {"three", 2.81, 3, false}};
    auto sentences = BasicNotesProvider::sentences(words);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(texts(sentences[0]), (QStringList{"one", "two"}));

    sentences = BasicNotesProvider::sentences(spoken("So. Why? Yes! हाँ। “quoted.” end"));
    ASSERT_EQ(sentences.size(), 5u);
    EXPECT_EQ(texts(sentences[4]), (QStringList{"“quoted.”", "end"})) << "only the very last character counts";

    const struct {
        int comma;       // 1-based word that ends with a comma, 0 for none
        std::vector<qsizetype> sizes;
    } cases[] = {{12, {12, 28}}, {5, {30, 10}}, {8, {8, 30, 2}}, {7, {30, 10}}, {30, {30, 10}}, {0, {30, 10}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comma);
        auto run = spoken(numbered("w", 0, 40));
        if (c.comma > 0)
            run[c.comma - 1].text += u',';
        std::vector<qsizetype> sizes;
        for (const auto &s : BasicNotesProvider::sentences(run))
            sizes.push_back(s.size());
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(BasicNotes, KeyPointTextsAndCandidates)
{
    // 30 non-filler words and a filler: the first 26 and "…".
    auto words = spoken(numbered("term", 0, 30));
    words.insert(3, {"um", 1.4, 1.45, true});
    auto notes = write({{0, 20, words}});
    ASSERT_EQ(notes[0].keyPoints.size(), 1);
    EXPECT_EQ(notes[0].keyPoints[0], numbered("term", 0, 26).replace(0, 1, "T") + QChar(0x2026));

    // Three kept words make no candidate; trimming and the capital.
    words = spoken("um alpha um beta gamma. ,delta epsilon zeta eta;");
    words[0].isFiller = true;
    words[2].isFiller = true;
    notes = write({{0, 10, words}});
    EXPECT_EQ(notes[0].keyPoints, (QStringList{"Delta epsilon zeta eta"}));

    // A sentence of stop words only has no keys.
    EXPECT_TRUE(write({section("the and for are but not")})[0].keyPoints.isEmpty());
    EXPECT_TRUE(write({section("")})[0].keyPoints.isEmpty());
}

TEST(BasicNotes, KeyPointLimits)
{
    const struct {
        int candidates, limit;
    } cases[] = {{0, 3}, {14, 3}, {15, 3}, {29, 5}, {30, 6}, {100, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.candidates);
        EXPECT_EQ(BasicNotesProvider::keyPointLimit(c.candidates), c.limit);
    }

    // 30 distinct four-word sentences: six key points, in sentence order.
    QStringList sentences;
    for (int i = 0; i < 30; ++i)
        sentences << numbered("k", i * 4, 4) + '.';
    const auto notes = write({section(sentences.join(' '))});
    EXPECT_EQ(notes[0].keyPoints.size(), 6);
}

TEST(BasicNotes, ScoresCuesAndOverlap)
{
    // Four equal sentences and a limit of three: the cue inside "notebook"
    // lifts the last one over the third.
    auto notes = write({section("alpha beta gamma delta. epsilon zeta eta theta. iota kappa lambda sigma. "
                                "tau upsilon phi notebook.")});
    EXPECT_EQ(notes[0].keyPoints,
              (QStringList{"Alpha beta gamma delta", "Epsilon zeta eta theta", "Tau upsilon phi notebook"}));

    // Five kept words take the 0.6 factor, six escape it: the five-word
    // sentence with the more frequent words still loses its place.
    notes = write({section("aone atwo. athree afour. afive. aone atwo athree afour afive. "
                           "bone btwo bthree bfour bfive bsix. cone ctwo cthree cfour cfive csix. "
                           "done dtwo dthree dfour dfive dsix.")});
    EXPECT_EQ(notes[0].keyPoints, (QStringList{"Bone btwo bthree bfour bfive bsix", "Cone ctwo cthree cfour cfive csix",
                                               "Done dtwo dthree dfour dfive dsix"}));

    // Sharing more than 60 % of the keys: only the better one, though the
    // limit would allow both. Sharing exactly 60 % keeps both.
    notes = write({section("orbit gravity planet moon comet. orbit gravity planet moon comet star.")});
    EXPECT_EQ(notes[0].keyPoints, (QStringList{"Orbit gravity planet moon comet star"}));
    notes = write({section("aa1 bb1 cc1 dd1. aa1 bb1 cc1 ee1.")});
    EXPECT_EQ(notes[0].keyPoints.size(), 2);
}

TEST(BasicNotes, WrittenSectionJson)
{
    const WrittenSection s{"Heading", {"one", "two"}};
    EXPECT_EQ(WrittenSection::fromJson(s.toJson()), s);
    EXPECT_THROW(WrittenSection::fromJson(QJsonDocument::fromJson(R"({"heading":"x"})").object()), JsonError);
    EXPECT_THROW(WrittenSection::fromJson(QJsonDocument::fromJson(R"({"heading":1,"keyPoints":[]})").object()),
                 JsonError);
    EXPECT_EQ(BasicNotesProvider().mode(), NotesMode::basic);
    EXPECT_TRUE(write({}).empty());
}
