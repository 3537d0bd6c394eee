/*
 * Checks how a title is found on a board picture. The choice among recognised lines is tested
 * alone with hand-made lines, so that its limits can be probed exactly. Recognition is then run on
 * a drawn JPEG with one large line and two smaller ones. Input that is broken, absent or cancelled
 * must give an empty result, not an error.
 */
#include "notes/board_title.h"

#include "board_picture.h"

#include "design/font_registry.h"
#include "support/test_support.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qs::BoardTitle;
using Line = BoardTitle::Line;

namespace {

// The defaults lie within the fixed limits, so a case changes just the value it is about. Top
// comes before height here but after it in Line, hence the swapped order in the braces.
Line line(const QString &text, double top = 0.1, double height = 0.08, float confidence = 0.9f)
{
    return {text, height, top, confidence};
}

// A white board picture with a large typed title and smaller writing below.
QString boardPicture(const QTemporaryDir &dir, const QString &title)
{
    const QImage image = notestest::typedBoard(
        title, {QStringLiteral("light reaction makes oxygen"), QStringLiteral("dark reaction makes sugar")});
    const QString file = dir.filePath("board.jpg");
    image.save(file, "JPEG", 90);
    return file;
}

} // namespace

TEST(BoardTitle, ChooseTable)
{
    // Besides the fixed limits, a title must be clearly taller than the median height of the other
    // lines. With others of 0.05 and 0.09 the median is 0.09, and a title of 0.1 is too close to
    // it; where the others' median is 0.05, the same 0.1 wins. Among lines that qualify, the one
    // nearest the top is taken, whatever its place in the list.
    const struct {
        const char *name;
        std::vector<Line> lines;
        std::optional<QString> title;
    } cases[] = {
        {"no lines", {}, std::nullopt},
        {"single line: only fixed thresholds", {line("Recursion")}, QString("Recursion")},
        {"top exactly 0.03 fails", {line("Recursion", 0.03)}, std::nullopt},
        {"top exactly 0.4 fails", {line("Recursion", 0.4)}, std::nullopt},
        {"height exactly 0.03 passes", {line("Recursion", 0.1, 0.03)}, QString("Recursion")},
        {"height below 0.03 fails", {line("Recursion", 0.1, 0.0299)}, std::nullopt},
        {"upper small line skipped for the lower large one",
         {line("small words", 0.05, 0.05), line("Big Title", 0.2, 0.1), line("body text", 0.6, 0.05),
          line("more body", 0.7, 0.05)},
         QString("Big Title")},
        {"median of others is the upper middle", {line("Title", 0.1, 0.1), line("a", 0.5, 0.05), line("b", 0.6, 0.09)},
         std::nullopt},
        {"order by top, not by recognition",
         {line("Lower Title", 0.3, 0.1), line("Upper Title", 0.1, 0.1), line("body", 0.6, 0.05), line("body", 0.7, 0.05)},
         QString("Upper Title")},
        {"48 characters pass", {line(QString("abcdefgh").repeated(6))}, QString("abcdefgh").repeated(6)},
        {"49 characters fail", {line(QString("abcdefgh").repeated(6) + "a")}, std::nullopt},
        {"7 words pass", {line("one two six ten red sun sky")}, QString("one two six ten red sun sky")},
        {"8 words fail", {line("one two six ten red sun sky sea")}, std::nullopt},
        {"a formula fails", {line("x = 2 + 3 = 5")}, std::nullopt},
        {"four letters two digits pass", {line("ab12cd")}, QString("ab12cd")},
        {"three letters fail", {line("abc")}, std::nullopt},
        {"trailing colon removed", {line("Ohm's law:")}, QString("Ohm's law")},
        {"trailing en dash removed", {line("Ohm's law \u2013")}, QString("Ohm's law")},
        {"inner colon stays", {line("Unit 2: Optics.")}, QString("Unit 2: Optics")},
        {"confidence 0.49 never wins", {line("Recursion", 0.1, 0.3, 0.49f)}, std::nullopt},
        {"confidence 0.5 passes", {line("Recursion", 0.1, 0.08, 0.5f)}, QString("Recursion")},
        {"Devanagari letters count", {line("प्रकाश संश्लेषण")}, QString("प्रकाश संश्लेषण")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoardTitle::choose(c.lines), c.title);
    }
}

TEST(BoardTitle, ReadsTheLargeTypedTitleOfAPicture)
{
    QTemporaryDir dir;
    const QString file = boardPicture(dir, QStringLiteral("Photosynthesis"));
    EXPECT_EQ(BoardTitle::read(file), QString("Photosynthesis"));

    const auto lines = BoardTitle::recognise(file);
    ASSERT_TRUE(lines.has_value());
    ASSERT_GE(lines->size(), 3u);
    const Line &title = lines->front();
    EXPECT_FALSE(title.text.endsWith('\n'));
    // Height and top are fractions of the picture's height. The title's baseline is at 180 of 720
    // pixels, or 0.25, and its 96-pixel letters rise roughly 70 pixels above it, which puts the
    // top near 0.15.
    EXPECT_GT(title.height, 0.07);
    EXPECT_GT(title.top, 0.05);
    EXPECT_LT(title.top, 0.2);
    EXPECT_GT(title.confidence, 0.5f);
    EXPECT_LE(title.confidence, 1.0f);
}

TEST(BoardTitle, UnreadableOrCancelledGivesNothing)
{
    QTemporaryDir dir;
    qstest::writeFile(dir.filePath("broken.jpg"), "not a picture");
    EXPECT_EQ(BoardTitle::read(dir.filePath("broken.jpg")), std::nullopt);
    EXPECT_EQ(BoardTitle::read(dir.filePath("missing.jpg")), std::nullopt);

    qs::CancelSource source;
    source.cancel();
    // This picture can be read, as the test above shows, so the empty result comes from the
    // cancelled token alone.
    EXPECT_EQ(BoardTitle::read(boardPicture(dir, QStringLiteral("Photosynthesis")), source.token()), std::nullopt);
}
