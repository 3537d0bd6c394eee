/*
 * Exercises the pictures drawn over a reel, which are captions, cards and pointer arrows, together
 * with the row breaking, number keys and text measuring behind them. Expected sizes are computed
 * from the text size and from Overlays::textWidth, so they follow the measured widths instead of
 * fixed pixel counts. Colours are checked by reading single pixels or counting exact matches. The
 * cache tests compare QImage::cacheKey(), which stays equal between copies sharing one picture and
 * differs for a picture drawn again. Tests that count cached pictures start with an Overlays of
 * their own, because every new picture asked for changes that count.
 */
#include "reels/overlays.h"

#include "design/type_style.h"
#include "library/grapheme.h"
#include "reels_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace qs;

namespace {

using Rows = QList<QList<qsizetype>>;

// Matches the whole ARGB value exactly, so edge pixels blended by antialiasing are not counted.
// Callers therefore ask for more than zero or exactly zero instead of a precise area.
int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    }
    return n;
}

// The colour 0 has zero alpha as well as zero red, green and blue, so a single faintly tinted
// pixel makes this false.
bool fullyTransparent(const QImage &image) { return countColour(image, 0) == image.width() * image.height(); }

// The leftmost column holding a pixel of the colour within rows [top, bottom).
int leftmost(const QImage &image, int top, int bottom, int from, const std::function<bool(QRgb)> &matches)
{
    // Columns form the outer loop, so the first match is the leftmost one whatever its row. The
    // result is -1 when nothing matches.
    for (int x = from; x < image.width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (matches(image.pixel(x, y)))
                return x;
        }
    }
    return -1;
}

// Gives the width of the widest row, without side padding. The rows hold indexes into words, so
// both must come from the same list.
double widest(const QStringList &words, double size, double gap, const Rows &rows)
{
    double result = 0;
    for (const auto &row : rows) {
        // Three words have two gaps between them. An empty row counts as 0, not as minus one gap.
        double w = row.isEmpty() ? 0 : gap * double(row.size() - 1);
        for (qsizetype i : row)
            w += Overlays::textWidth(words[i], size);
        result = std::max(result, w);
    }
    return result;
}

QList<double> widthsOf(const QStringList &words, double size)
{
    QList<double> widths;
    for (const QString &w : words)
        widths.append(Overlays::textWidth(w, size));
    return widths;
}

} // namespace

// All cases use a gap of 2. For widths 10, 10, 10 and limit 25, the second width ends at 10 + 2 +
// 10 = 22 and stays, while the third would end at 34 and starts a new row. Widths 10 and 9 need 21
// and break at limit 20, but 10 and 8 need exactly 20 and share a row.
TEST(Overlays, RowBreaking)
{
    struct Case {
        const char *name;
        QList<double> widths;
        double limit;
        Rows expected;
    };
    const Case cases[] = {
        {"no widths: one empty row", {}, 25, {{}}},
        {"breaks when the next width passes the limit", {10, 10, 10}, 25, {{0, 1}, {2}}},
        {"exactly at the limit stays", {10, 10}, 22, {{0, 1}}},
        {"a width over the limit stands alone", {30, 5}, 20, {{0}, {1}}},
        {"in the middle too", {5, 30, 5}, 20, {{0}, {1}, {2}}},
        {"the space counts before the second width", {10, 9}, 20, {{0}, {1}}},
        {"and fits exactly", {10, 8}, 20, {{0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Overlays::rows(c.widths, 2, c.limit), c.expected);
    }
}

TEST(Overlays, KeyNumbers)
{
    // A whole number keeps one decimal, and other values get just the digits they need, so 0.1
    // does not show its binary rounding error.
    EXPECT_EQ(Overlays::keyNumber(78), QStringLiteral("78.0"));
    EXPECT_EQ(Overlays::keyNumber(43.875), QStringLiteral("43.875"));
    EXPECT_EQ(Overlays::keyNumber(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(Overlays::keyNumber(-2), QStringLiteral("-2.0"));
}

TEST(Overlays, CaptionSizesFollowTheFormula)
{
    struct Case {
        const char *name;
        QStringList words;
        double size;
        double maximumWidth;
        qsizetype rows;
    };
    const Case cases[] = {
        {"one row", {"Recursion", "ka", "base", "case"}, 78, 972, 1},
        {"two rows", {"Recursion", "ka", "base", "case"}, 78, 600, 2},
        {"Devanagari", {"यह", "रिकर्शन", "का", "नियम।"}, 56 * 0.5625 * 1.25, 972, 1},
        {"a word wider than the limit", {"Supercalifragilistic"}, 78, 200, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Overlays overlays;
        const QImage image = overlays.caption(c.words, 0, c.size, c.maximumWidth);
        // The gap between words is also the padding on each side, so rows are broken at the
        // maximum width less two gaps. At size 78 the gap is 23.4, which leaves 925.2 of 972.
        const double g = 0.3 * c.size;
        const Rows rows = Overlays::rows(widthsOf(c.words, c.size), g, c.maximumWidth - 2 * g);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(image.width(), int(std::ceil(2 * g + widest(c.words, c.size, g, rows))));
        // The gap is added to the height once, not per row. At size 78 one row gives 23.4 + 113.1
        // = 136.5, rounded up to 137, and two rows give 249.6, rounded up to 250.
        EXPECT_EQ(image.height(), int(std::ceil(g + 1.45 * c.size * double(c.rows))));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // Word 0 is current in these cases, so the highlight colour has to appear.
        EXPECT_GT(countColour(image, nsColor(ColorToken::highlight).rgba()), 0);
        EXPECT_EQ(Overlays::missingGlyphs(c.words.join(' ')), 0);
    }
    Overlays overlays;
    // A single word that cannot be broken widens the picture past the maximum instead of being
    // clipped or shrunk.
    EXPECT_GT(overlays.caption({"Supercalifragilistic"}, 0, 78, 200).width(), 200);
}

TEST(Overlays, CaptionMarksOnlyAValidCurrentWord)
{
    const QStringList words{"aaj", "hum", "padhenge"};
    // With three words the valid indexes are 0 to 2. These values lie just below, just past and
    // far past that range, and each must leave the caption without a highlight.
    for (const qsizetype current : {qsizetype(-1), qsizetype(3), qsizetype(99)}) {
        SCOPED_TRACE(current);
        Overlays overlays;
        EXPECT_EQ(countColour(overlays.caption(words, current, 40, 800), nsColor(ColorToken::highlight).rgba()), 0);
    }
    Overlays overlays;
    // No words still make one empty row, so the picture keeps its padding and one row of height:
    // 24 by 70 at size 40.
    const QImage empty = overlays.caption({}, 0, 40, 800);
    EXPECT_EQ(empty.width(), int(std::ceil(0.6 * 40)));
    EXPECT_EQ(empty.height(), int(std::ceil(0.3 * 40 + 1.45 * 40)));
    EXPECT_TRUE(fullyTransparent(empty));
}

TEST(Overlays, CaptionRowsAreCentredAndCardRowsLeftAligned)
{
    Overlays overlays;
    const auto opaque = [](QRgb p) { return qAlpha(p) > 128; };
    const QImage caption = overlays.caption({"Hello", "Hello", "Help"}, -1, 40, 300);
    // The gap is 0.3 * 40 = 12, so 300 - 24 = 276 is left for words. The comparison below needs
    // two rows, hence the ASSERT.
    ASSERT_EQ(Overlays::rows(widthsOf({"Hello", "Hello", "Help"}, 40), 12, 276).size(), 2);
    // Each half of the picture holds one row. The second row is narrower, so centring has to start
    // it further right; the margin of 20 pixels keeps antialiasing from deciding the result.
    const int half = caption.height() / 2;
    EXPECT_GT(leftmost(caption, half, caption.height(), 0, opaque),
              leftmost(caption, 0, half, 0, opaque) + 20);

    const QImage card = overlays.card(QStringLiteral("Hello Hello Help"), 40, ColorToken::highlight, 300);
    // Half the vertical padding lies above the text and half below: 22 + 50 * 2 = 122 for two
    // rows.
    ASSERT_EQ(card.height(), int(std::ceil(0.55 * 40 + 1.25 * 40 * 2)));
    // Dark opaque pixels are text or border. The scans below skip 6 columns and 10 rows at the
    // edges, so what remains is text.
    const auto ink = [](QRgb p) { return qAlpha(p) == 255 && qRed(p) < 60; };
    const int cardHalf = card.height() / 2;
    const int from = 6; // past the border
    const int top = leftmost(card, 10, cardHalf, from, ink);
    const int bottom = leftmost(card, cardHalf, card.height() - 10, from, ink);
    // Both rows start with the same letter, so left alignment puts their first ink in the same
    // column, give or take a pixel. That column lies near the side padding of 22, with room for
    // the letter's own side bearing.
    EXPECT_NEAR(top, bottom, 1);
    EXPECT_NEAR(top, 0.55 * 40, 6);
}

TEST(Overlays, CardSizesAndBorder)
{
    struct Case {
        const char *name;
        QString text;
        double size;
        int width;
        int height;
    };
    // A card without visible text keeps its padding and the height of one row. At size 40 that is
    // 2 * 22 = 44 wide and 22 + 50 = 72 high.
    const Case cases[] = {
        {"only spaces: an empty card", QStringLiteral("   "), 40, 44, 72},
        {"only spaces at a fractional size", QStringLiteral(" "), 30.5, int(std::ceil(1.1 * 30.5)),
         int(std::ceil(1.8 * 30.5))},
        {"one word", QStringLiteral("2x"), 44, int(std::ceil(2 * 0.55 * 44 + Overlays::textWidth("2x", 44))),
         int(std::ceil(0.55 * 44 + 1.25 * 44))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Overlays overlays;
        const QImage image = overlays.card(c.text, c.size, ColorToken::highlight, 1080);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }

    // Up to a text size of about 22 the border is 2 pixels: both outer columns are ink.
    Overlays overlays;
    const QImage small = overlays.card(QStringLiteral("ok"), 20, ColorToken::highlight, 500);
    const int middle = small.height() / 2;
    const QRgb ink = nsColor(ColorToken::ink).rgba();
    EXPECT_EQ(small.pixel(0, middle), ink);
    EXPECT_EQ(small.pixel(1, middle), ink);
    // The side padding is 0.55 * 20 = 11 pixels, so column 3 lies between border and text and
    // shows the plain background.
    EXPECT_EQ(small.pixel(3, middle), nsColor(ColorToken::highlight).rgba());
}

TEST(Overlays, LongCardTextsAreCut)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype characters;
        bool cut;
    };
    // Each round adds two user-perceived characters, the syllable and the space, although the
    // syllable takes two code units. Sixty rounds make 120 characters, so the doubled text has 240
    // and must be cut by characters, not code units.
    QString hindi;
    for (int i = 0; i < 60; ++i)
        hindi += QStringLiteral("कि ");
    const Case cases[] = {
        {"short", QStringLiteral("Base case"), 9, false},
        {"exactly the limit", QString(120, QLatin1Char('a')), 120, false},
        {"Latin over the limit", QString(500, QLatin1Char('a')), 120, true},
        {"Devanagari over the limit", hindi + hindi, 120, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The ellipsis counts towards the limit: a cut text has 119 characters of its own plus the
        // ellipsis. A text of exactly 120 is left whole.
        const QString shown = Overlays::cardText(c.text);
        EXPECT_EQ(graphemeCount(shown), c.characters);
        EXPECT_EQ(shown.endsWith(QStringLiteral("…")), c.cut);
    }
    Overlays overlays;
    // The 1999 characters of this title are cut before rows are broken, which is what keeps the
    // card below 16 rows, or 1520 pixels.
    const QString title = QStringList(200, QStringLiteral("recursion")).join(' ');
    const QImage card = overlays.card(title, 76, ColorToken::highlight, 907.2);
    EXPECT_LE(card.width(), 908);
    EXPECT_LT(card.height(), 76 * 1.25 * 16);
}

TEST(Overlays, Pointer)
{
    Overlays overlays;
    const QImage small = overlays.pointer(8, false);
    EXPECT_EQ(small.width(), 6);
    EXPECT_EQ(small.height(), 8);
    EXPECT_EQ(overlays.pointer(48, true).size(), QSize(36, 48));

    // The width is three quarters of the height, so these arrows are 75 by 100. Pressing may
    // change the fill but not the outline: alpha has to agree at every pixel while some colours
    // differ.
    const QImage up = overlays.pointer(100, false);
    const QImage down = overlays.pointer(100, true);
    ASSERT_EQ(up.size(), down.size());
    int differing = 0;
    for (int y = 0; y < up.height(); ++y) {
        for (int x = 0; x < up.width(); ++x) {
            EXPECT_EQ(qAlpha(up.pixel(x, y)), qAlpha(down.pixel(x, y)));
            differing += up.pixel(x, y) != down.pixel(x, y);
        }
    }
    EXPECT_GT(differing, 0);
    EXPECT_GT(countColour(down, nsColor(ColorToken::accent).rgba()), 0);
    EXPECT_EQ(countColour(up, nsColor(ColorToken::accent).rgba()), 0);
    EXPECT_GT(countColour(up, nsColor(ColorToken::ink).rgba()), 0);
    // The tip is near the upper-left corner: the top rows are drawn at the left only.
    EXPECT_GT(qAlpha(up.pixel(5, 6)), 0);
    EXPECT_EQ(qAlpha(up.pixel(70, 6)), 0);
}

TEST(Overlays, PicturesThatCannotBeMadeAreBlank)
{
    // Sizes that are not finite, negative or far too large give one transparent pixel, so a caller
    // still receives a usable image and not a null one.
    Overlays overlays;
    const QImage images[] = {
        overlays.caption({"a"}, 0, std::nan(""), 100), overlays.caption({"a"}, 0, INFINITY, 100),
        overlays.card(QStringLiteral("a"), -5, ColorToken::highlight, 100),
        overlays.card(QStringLiteral("a"), 1e7, ColorToken::highlight, 100), overlays.pointer(std::nan(""), true),
        overlays.pointer(1e6, false),
    };
    for (const QImage &image : images) {
        EXPECT_EQ(image.size(), QSize(1, 1));
        EXPECT_TRUE(fullyTransparent(image));
    }
}

TEST(Overlays, CacheKeepsPicturesByWhatTheyShow)
{
    Overlays overlays;
    const QStringList words{"ek", "do", "teen"};
    const QImage first = overlays.caption(words, 0, 78, 972);
    EXPECT_EQ(overlays.caption(words, 0, 78, 972).cacheKey(), first.cacheKey());
    // The narrower request returns the picture made for 972. A caller that changes the maximum
    // width for the same words, word index and size gets the earlier layout back.
    EXPECT_EQ(overlays.caption(words, 0, 78, 100).cacheKey(), first.cacheKey()); // width is not in the key
    EXPECT_NE(overlays.caption(words, 1, 78, 972).cacheKey(), first.cacheKey());
    EXPECT_EQ(overlays.cachedCount(), 2);
    const QImage card = overlays.card(QStringLiteral("2x"), 44, ColorToken::highlight, 1080);
    EXPECT_NE(overlays.card(QStringLiteral("2x"), 44, ColorToken::accent, 1080).cacheKey(), card.cacheKey());
    // The maximum width is left out of a card's key too, while the background colour is part of
    // it, as the line above shows.
    EXPECT_EQ(overlays.card(QStringLiteral("2x"), 44, ColorToken::highlight, 10).cacheKey(), card.cacheKey());
    EXPECT_NE(overlays.pointer(48, true).cacheKey(), overlays.pointer(48, false).cacheKey());
    EXPECT_EQ(overlays.pointer(48, true).cacheKey(), overlays.pointer(48, true).cacheKey());
}

TEST(Overlays, CacheIsEmptiedPastTwoHundredPictures)
{
    Overlays overlays;
    const QImage first = overlays.pointer(8, false);
    // These heights run from 9 to 208, all different, so with the first picture 201 are held.
    for (int i = 1; i <= 200; ++i)
        overlays.pointer(8 + i, false);
    EXPECT_EQ(overlays.cachedCount(), 201);
    EXPECT_EQ(overlays.pointer(8, false).cacheKey(), first.cacheKey()); // still kept
    // Asking for a held picture does not empty the cache, but a new one asked for while more than
    // 200 are held does. The new picture is then stored, which leaves a count of 1.
    overlays.pointer(300, false);
    EXPECT_EQ(overlays.cachedCount(), 1);
    EXPECT_NE(overlays.pointer(8, false).cacheKey(), first.cacheKey()); // drawn anew
    EXPECT_EQ(overlays.cachedCount(), 2);
}

TEST(Overlays, SharedByThreads)
{
    Overlays overlays;
    constexpr int kThreads = 6;
    constexpr int kKeys = 12;
    // Sized before the threads start, so each thread writes to elements of its own and the vectors
    // need no lock.
    std::vector<std::vector<qint64>> keys(kThreads, std::vector<qint64>(kKeys));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                // Each thread starts one word further on, so different pictures are requested at
                // once while every thread still asks for all twelve.
                const int which = (k + t) % kKeys;
                keys[size_t(t)][size_t(which)] =
                    overlays.caption({QStringLiteral("word%1").arg(which), QStringLiteral("दो")}, 0, 40, 800).cacheKey();
            }
        });
    }
    // Joining first makes all the written keys visible to the comparisons below.
    for (std::thread &thread : threads)
        thread.join();
    // Equal keys mean that every thread got the same stored picture for a word, even when several
    // asked before it was drawn.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(keys[size_t(t)], keys[0]);
    EXPECT_EQ(overlays.cachedCount(), kKeys);
}

TEST(Overlays, TextIsSetInTheDesignFace)
{
    // A missing font would be replaced silently by a fallback, so the name of the face really used
    // is compared.
    EXPECT_EQ(resolvedPostScriptName(Overlays::typeface()), Overlays::faceName);
    EXPECT_EQ(Overlays::missingGlyphs(QStringLiteral("Recursion ka base case")), 0);
    EXPECT_EQ(Overlays::missingGlyphs(QStringLiteral("यह रिकर्शन का नियम।")), 0);
    // Fractional sizes scale the widths exactly.
    EXPECT_NEAR(Overlays::textWidth(QStringLiteral("Recursion"), 78.5),
                Overlays::textWidth(QStringLiteral("Recursion"), 157) / 2, 1e-9);
}

// Finds the request at which large arrows empty the cache, then checks the bytes held before it.
// At most 199 pictures are held at any request here, so the limit of two hundred pictures cannot
// be the cause.
TEST(Overlays, CacheIsEmptiedPastItsBytes)
{
    Overlays overlays;
    qint64 held = 0;
    qint64 last = 0;
    int emptiedAt = -1;
    for (int i = 0; i < 200 && emptiedAt < 0; ++i) {
        const QImage arrow = overlays.pointer(1200 + i, false);
        // The first picture also gives a count of 1, hence the test on i. Later a count of 1 means
        // that the cache was emptied before this picture was stored, so its bytes are not added.
        if (i > 0 && overlays.cachedCount() == 1)
            emptiedAt = i;
        else
            held += last = arrow.sizeInBytes();
    }
    ASSERT_GT(emptiedAt, 0) << "large pictures empty the cache before two hundred";
    // Together the two checks pin down the moment: the held pictures exceed the bound, but without
    // the last one they did not.
    EXPECT_GT(held, Overlays::cacheBytes);
    EXPECT_LE(held - last, Overlays::cacheBytes) << "emptied at the first picture asked for past the bound";
}
