/*
 * Checks the printed study notes from layout to pixels. Page builders turn a lecture into a list
 * of placed items, and most tests search that list for texts or compare item positions without
 * painting anything. One test paints the same layout at two scales and compares the images, and
 * the last checks how the on-screen page widget sizes itself for a zoom. The helpers at the top
 * build a predictable lecture and look items up by text or kind.
 */
#include "notes_fixture.h"

#include "ui/lecture/a4_page.h"

#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qs;
using notestest::section;

namespace {

// Sections follow each other without gaps, 65 s each. The third therefore runs from 130 to 195 s,
// which the pages print as 2:10 to 3:15.
Lecture lectureWith(int sections, QString title = QStringLiteral("Trees"))
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = std::move(title);
    // Noon in the system's own time zone, so that the printed date is March 4 wherever the test
    // runs.
    l.recordedAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::systemTimeZone());
    // One hour, two minutes and five seconds, printed as 1:02:05.
    l.duration = 3725;
    for (int i = 0; i < sections; ++i)
        l.sections << section(QStringLiteral("Heading %1").arg(i + 1), {"One point", "Another point"}, 65.0 * i,
                              65.0 * (i + 1));
    return l;
}

// Collects only plain and highlighted text in layout order and leaves out items of other kinds,
// such as the board.
QStringList texts(const A4Page::Layout &layout)
{
    QStringList list;
    for (const A4Page::Item &item : layout)
        if (item.kind == A4Page::Item::Kind::text || item.kind == A4Page::Item::Kind::highlighted)
            list << item.text;
    return list;
}

// Gives the first item with exactly this text, or null. The pointer leads into the layout, so
// callers keep the page in a variable for as long as they use the result.
const A4Page::Item *find(const A4Page::Layout &layout, const QString &text)
{
    for (const A4Page::Item &item : layout)
        if (item.text == text)
            return &item;
    return nullptr;
}

TEST(A4Page, TitlePageListsTheSectionsAndCountsThem)
{
    // The expected date and counts are in English, so the locale is fixed instead of taken from
    // the machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        int sections;
        const char *count;
    } cases[] = {{0, "0 sections"}, {1, "1 section"}, {2, "2 sections"}, {12, "12 sections"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // The list's contains compares whole strings, so "12 sections" does not pass for the
        // section number "12", nor "1 section" for "01".
        const QStringList all = texts(A4Page::titlePage(lectureWith(c.sections), english));
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.count)));
        EXPECT_TRUE(all.contains(QStringLiteral("March 4, 2026")));
        EXPECT_TRUE(all.contains(QStringLiteral("1:02:05")));
        EXPECT_EQ(all.contains(QStringLiteral("01")), c.sections >= 1);
        EXPECT_EQ(all.contains(QStringLiteral("12")), c.sections >= 12);
        EXPECT_FALSE(all.contains(QStringLiteral("13")));
        EXPECT_TRUE(all.contains(QStringLiteral("Made with Quillstead")));
    }
}

TEST(A4Page, ALongTitlePushesTheContentsDownAndTheFooterStays)
{
    const auto shortPage = A4Page::titlePage(lectureWith(3));
    const auto longPage = A4Page::titlePage(
        lectureWith(3, QStringLiteral("Recursion, trees and the call stack, with every worked example from class")));
    // The move of more than 40 shows that the long title took extra lines and the contents made
    // room for them.
    EXPECT_GT(find(longPage, "IN THIS CLASS")->rect.top(), find(shortPage, "IN THIS CLASS")->rect.top() + 40);
    EXPECT_EQ(find(longPage, "Made with Quillstead")->rect, find(shortPage, "Made with Quillstead")->rect);
    EXPECT_LT(find(shortPage, "Made with Quillstead")->rect.bottom(), A4Page::kSize.height() - 30);
}

TEST(A4Page, SectionPageNumbersAndRunningHead)
{
    const Lecture lecture = lectureWith(3);
    // Sections are indexed from 0 but numbered from 1, so index 2 goes with number 3. The page
    // number is one higher again, 4.
    const auto page = A4Page::sectionPage(lecture, lecture.sections[2], 3);
    const QStringList all = texts(page);
    EXPECT_TRUE(all.contains(QStringLiteral("03")));
    EXPECT_TRUE(all.contains(QStringLiteral("4")));
    EXPECT_TRUE(all.contains(QStringLiteral("Heading 3")));
    EXPECT_TRUE(all.contains(QStringLiteral("Watch this part: 2:10\u20133:15")));
    // The title page lists it as 03 too.
    EXPECT_TRUE(texts(A4Page::titlePage(lecture)).contains(QStringLiteral("03")));
}

TEST(A4Page, ASectionWithoutPointsGoesFromTheHeadingToTheBoard)
{
    Lecture lecture = lectureWith(1);
    NotesSection bare = lecture.sections[0];
    bare.keyPoints.clear();
    bare.topic = BoardTopic::empty;
    const auto with = A4Page::sectionPage(lecture, lecture.sections[0], 1);
    const auto without = A4Page::sectionPage(lecture, bare, 1);
    // Returns a copy of the first board item, or a default item if the layout has none.
    const auto board = [](const A4Page::Layout &layout) {
        for (const A4Page::Item &item : layout)
            if (item.kind == A4Page::Item::Kind::board)
                return item;
        return A4Page::Item{};
    };
    EXPECT_LT(board(without).rect.top(), board(with).rect.top());
    EXPECT_EQ(board(without).sketch, BoardSketch::blank);
    const A4Page::Item *heading = find(without, "Heading 1");
    ASSERT_TRUE(heading);
    // Without points the board starts 22 below the heading, with no space kept for the empty list.
    EXPECT_NEAR(board(without).rect.top(), heading->rect.bottom() + 16 + 6, 0.01);
}

TEST(A4Page, HalfTheWidthDrawsExactlyHalfThePage)
{
    // The page drawn at half size on a device of twice the pixels gives the
    // pixels of the full-size drawing: nothing is hinted or snapped to the size.
    const Lecture lecture = lectureWith(2, QStringLiteral("Trees and graphs"));
    for (const auto &layout : {A4Page::titlePage(lecture), A4Page::sectionPage(lecture, lecture.sections[0], 1)}) {
        QImage full(595, 842, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::white);
        {
            QPainter p(&full);
            A4Page::paint(p, layout);
        }
        QImage half(595, 842, QImage::Format_ARGB32_Premultiplied);
        // Two device pixels per unit turn the half scale back into full size: 595 units times 0.5
        // times 2 fill 595 pixels. Both images can then be compared pixel by pixel.
        half.setDevicePixelRatio(2);
        half.fill(Qt::white);
        {
            QPainter p(&half);
            p.scale(297.5 / 595, 297.5 / 595);
            A4Page::paint(p, layout);
        }
        qint64 differing = 0;
        qint64 inked = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = full.pixel(x, y);
                const QRgb b = half.pixel(x, y);
                if (a != qRgb(255, 255, 255))
                    ++inked;
                // Small grey differences come from antialiasing and are let through. Only a gap
                // above 24 counts.
                if (std::abs(qGray(a) - qGray(b)) > 24)
                    ++differing;
            }
        // A blank page would match itself perfectly, so enough ink is required first. With 5001
        // inked pixels, at most 49 may differ.
        EXPECT_GT(inked, 5000);
        EXPECT_LT(differing, inked / 100);
    }
}

TEST(PDFPage, FramesToTheZoomAndScalesByItsWidth)
{
    PDFPage page(A4Page::titlePage(lectureWith(1)));
    page.setZoom(0.5);
    // Half of 595 is 297.5 and is rounded up to 298. The shadow is added after scaling and stays
    // the same at each zoom.
    EXPECT_EQ(page.width(), 298 + PDFPage::kShadow);
    EXPECT_EQ(page.height(), 421 + PDFPage::kShadow);
    page.setZoom(1.6);
    EXPECT_EQ(page.width(), 952 + PDFPage::kShadow);
    // The scale comes from the page's width without the shadow, here 952 of 595, which is 1.6.
    EXPECT_DOUBLE_EQ(page.scale(), 952.0 / 595);
    EXPECT_EQ(page.heightForWidth(595 + PDFPage::kShadow), 842 + PDFPage::kShadow);
    EXPECT_TRUE(page.accessibleName().contains(QStringLiteral("STUDY NOTES")));
}

} // namespace
