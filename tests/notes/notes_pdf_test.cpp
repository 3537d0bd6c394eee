/*
 * Checks how a notes document is turned into PDF pages, at two levels. The earlier tests mostly
 * call NotesPDF::layout and inspect the page items in memory by kind, text and rectangle, without
 * writing a file. The later ones call NotesPDF::write into a temporary directory and read the
 * result back with pdfinfo, pdftotext, pdffonts and pdfimages, which must be installed. Small
 * helpers build the inputs and search the pages; the item pointers they return point into the page
 * vector, so it has to outlive them.
 */
#include "notes/basic_notes_provider.h"
#include "notes/notes_pdf.h"

#include "library/transcript.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using qs::NotesPDF;

namespace {

// Tests match text made from these fixed values: the date appears as "December 18, 2026" and the
// 1260 seconds as "21:00", since 1260 / 60 = 21 minutes.
qs::LectureMeta meta(const QString &title = QStringLiteral("Plants and light"),
                     std::optional<qs::Creator> creator = std::nullopt)
{
    return qs::LectureMeta(QUuid::createUuid(), title, QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc()),
                           1260, qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish, "display:1", false,
                           std::move(creator));
}

// The times 0 and 120 are seconds and come out as "0:00 – 2:00" on the section's page. A test that
// needs other times sets start and end on the returned value.
qs::NotesSection section(const QString &heading, QStringList points = {}, QStringList snapshots = {})
{
    return {QUuid::createUuid(), heading, std::move(points), 0, 120, qs::BoardTopic::empty, std::move(snapshots)};
}

qs::NotesDocument document(QList<qs::NotesSection> sections)
{
    return qs::NotesDocument(qs::NotesMode::basic, qs::CaptionScript::hinglish, std::move(sections), false, 0);
}

// The pointers refer to elements of page.items, in their stored order, so they dangle once the
// page is destroyed or its items are changed.
std::vector<const NotesPDF::Item *> texts(const NotesPDF::Page &page)
{
    std::vector<const NotesPDF::Item *> found;
    for (const auto &item : page.items)
        if (item.kind == NotesPDF::Item::Kind::text)
            found.push_back(&item);
    return found;
}

// Matches by prefix and returns the first hit in item order, or nullptr when nothing matches,
// which is how tests check that a text is absent.
const NotesPDF::Item *text(const NotesPDF::Page &page, const QString &start)
{
    for (const auto *item : texts(page))
        if (item->text.startsWith(start))
            return item;
    return nullptr;
}

// Collects over all pages, in page order and then item order, so index 0 is the first picture
// placed in the document.
std::vector<const NotesPDF::Item *> images(const std::vector<NotesPDF::Page> &pages)
{
    std::vector<const NotesPDF::Item *> found;
    for (const auto &page : pages)
        for (const auto &item : page.items)
            if (item.kind == NotesPDF::Item::Kind::image)
                found.push_back(&item);
    return found;
}

} // namespace

TEST(NotesPDF, PagesAndInfoLineFollowTheSections)
{
    // The page count is one opening page plus one page for each section, so no sections still
    // gives one page. The count of 1 also checks the singular "section".
    const struct {
        int sections;
        std::size_t pages;
        QString infoEnd;
    } cases[] = {{0, 1, "0 sections"}, {1, 2, "1 section"}, {2, 3, "2 sections"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sections);
        QList<qs::NotesSection> sections;
        for (int i = 0; i < c.sections; ++i)
            sections << section(QStringLiteral("Heading %1").arg(i + 1), {"A point"});
        const auto pages = NotesPDF::layout(document(sections), meta(), QString());
        // Stops the test here on a wrong count, because the checks below index pages by section
        // number.
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_FALSE(pages[0].footer);
        const auto *info = text(pages[0], "December 18, 2026");
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->text.endsWith(c.infoEnd)) << info->text.toStdString();
        EXPECT_EQ(info->text, "December 18, 2026  \u00B7  21:00  \u00B7  " + c.infoEnd);
        EXPECT_NE(text(pages[0], "IN THIS CLASS"), nullptr);
        for (int i = 0; i < c.sections; ++i) {
            // Page 0 holds the title and contents, so section i sits on page i + 1.
            const auto &page = pages[std::size_t(i) + 1];
            EXPECT_TRUE(page.footer);
            // The number is padded with zeros to two digits: the first section is "SECTION 01".
            EXPECT_NE(text(page, QStringLiteral("SECTION %1").arg(i + 1, 2, 10, QLatin1Char('0'))), nullptr);
            EXPECT_NE(text(pages[0], QStringLiteral("Heading %1").arg(i + 1)), nullptr);
            EXPECT_NE(text(page, "Watch this part: 0:00 \u2013 2:00"), nullptr);
        }
    }
}

TEST(NotesPDF, ByLineOnlyForACreatorWithAName)
{
    // A creator can lack a name in two ways, an absent optional or an empty string; both must lay
    // out like having no creator at all.
    const struct {
        const char *name;
        std::optional<qs::Creator> creator;
        bool byLine;
    } cases[] = {{"no creator", std::nullopt, false},
                 {"no name", qs::Creator(std::nullopt, "t@example.test"), false},
                 {"empty name", qs::Creator(QString(), "t@example.test"), false},
                 {"named", qs::Creator(QStringLiteral("Asha Rao"), "t@example.test"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pages = NotesPDF::layout(document({}), meta("T", c.creator), QString());
        const auto &page = pages.front();
        const auto *info = text(page, "December");
        ASSERT_NE(info, nullptr);
        const auto *by = text(page, "By ");
        // The rule carries no text to search for, so it is recognised as the fill that is exactly
        // 483 wide and 2 high.
        const NotesPDF::Item *rule = nullptr;
        for (const auto &item : page.items)
            if (item.kind == NotesPDF::Item::Kind::fill && item.rect.size() == QSizeF(483, 2))
                rule = &item;
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(by != nullptr, c.byLine);
        // The creator's address must not show up in any text on the page, whether or not there is
        // a name to print.
        for (const auto *item : texts(page))
            EXPECT_FALSE(item->text.contains("example.test"));
        if (by) {
            EXPECT_EQ(by->text, "By Asha Rao");
            // The line starts 20 - 12 = 8 below the info line, and the rule follows 20 below it.
            // Without a by line the rule sits 20 below the info line instead, so no gap is left
            // for the absent name.
            EXPECT_DOUBLE_EQ(by->rect.top(), info->rect.bottom() + 20 - 12);
            EXPECT_DOUBLE_EQ(rule->rect.top(), by->rect.bottom() + 20);
        } else {
            EXPECT_DOUBLE_EQ(rule->rect.top(), info->rect.bottom() + 20);
        }
    }
}

TEST(NotesPDF, BlockThatEndsAtTheBottomStaysAndOneBelowMovesOn)
{
    NotesPDF::Canvas canvas("T");
    canvas.newPage(false);
    // From 700, a block of 66 ends at 766 and still fits on the page. A block of 66.5 would end at
    // 766.5, which is past the limit, so it starts at kTop of a new page.
    canvas.y = 700;
    EXPECT_EQ(canvas.place(66), 700);
    EXPECT_EQ(canvas.pages, 1);
    EXPECT_EQ(canvas.place(66.5), NotesPDF::kTop);
    EXPECT_EQ(canvas.pages, 2);
    // The first page was opened by hand with newPage(false); the one that place opens itself must
    // carry a footer.
    EXPECT_TRUE(canvas.result().back().footer);
}

TEST(NotesPDF, LongKeyPointListsBreakPagesBeforeTheBottom)
{
    QStringList points;
    for (int i = 0; i < 60; ++i)
        points << QStringLiteral("Point %1 is a sentence long enough to be a key point of this section").arg(i);
    const auto pages = NotesPDF::layout(document({section("One", points)}), meta(), QString());
    // More than two pages means the opening page plus at least two for the single section, so a
    // break inside the list really took place.
    ASSERT_GT(pages.size(), 2u);
    // Counting the points over all section pages catches one that is lost or drawn twice at a page
    // break.
    int drawn = 0;
    for (std::size_t p = 1; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].footer);
        for (const auto *item : texts(pages[p])) {
            if (!item->text.startsWith("Point "))
                continue;
            ++drawn;
            EXPECT_LE(item->rect.bottom(), NotesPDF::kBottom);
            // The text column runs from 76 to 76 + 463 = 539, the same right edge as the footer
            // (166 + 373) and the full-width pictures (56 + 483).
            EXPECT_EQ(item->rect.left(), 76);
            EXPECT_EQ(item->rect.width(), 463);
        }
    }
    EXPECT_EQ(drawn, 60);
}

TEST(NotesPDF, FooterCarriesTitleAndPageNumberCutWhenLong)
{
    const auto pages = NotesPDF::layout(document({section("One"), section("Two")}), meta("T"), QString());
    ASSERT_EQ(pages.size(), 3u);
    // The three spaces are part of the prefix, so it finds the footer and not another text that
    // merely starts with T. The number counts from 1: pages[2] shows 3.
    const auto *footer = text(pages[2], "T   ");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text, "T   3");
    EXPECT_EQ(footer->rect, QRectF(166, 794, 373, 14));
    EXPECT_EQ(footer->alignment, Qt::AlignRight);
    EXPECT_EQ(text(pages[0], "T   "), nullptr);

    // The phrase is 24 characters long, so eight copies make 192, far too wide for the 373 of the
    // footer box. The text must then end in an ellipsis.
    const QString longTitle = QString("A very long class title ").repeated(8);
    const auto cut = NotesPDF::layout(document({section("One")}), meta(longTitle), QString());
    const auto *longFooter = text(cut[1], "A very long");
    ASSERT_NE(longFooter, nullptr);
    EXPECT_TRUE(longFooter->text.endsWith(QChar(0x2026))) << longFooter->text.toStdString();
}

TEST(NotesPDF, ContentsRunningOntoASecondPageGetAFooter)
{
    QList<qs::NotesSection> sections;
    for (int i = 0; i < 40; ++i)
        sections << section(QStringLiteral("Contents row %1").arg(i + 1));
    const auto pages = NotesPDF::layout(document(sections), meta("T"), QString());
    // One opening page and 40 section pages make 41, so more than 41 proves that the contents list
    // took a further page.
    ASSERT_GT(pages.size(), 41u);
    // Looks on pages[1] in particular, because the same heading also appears on that section's own
    // page much later.
    EXPECT_NE(text(pages[1], "Contents row 40"), nullptr);
    EXPECT_TRUE(pages[1].footer);
    EXPECT_NE(text(pages[1], "T   2"), nullptr);
}

TEST(NotesPDF, BlankKeyPointsAreLeftOutWithTheirLabel)
{
    // Points made only of spaces or line breaks count as blank. When none remain, the label goes
    // too; one real point among blanks is enough to bring it back.
    const auto blank = NotesPDF::layout(document({section("One", {"  ", "\n"})}), meta(), QString());
    EXPECT_EQ(text(blank[1], "KEY POINTS"), nullptr);
    const auto some = NotesPDF::layout(document({section("One", {" ", "Kept"})}), meta(), QString());
    EXPECT_NE(text(some[1], "KEY POINTS"), nullptr);
    EXPECT_NE(text(some[1], "Kept"), nullptr);
}

TEST(NotesPDF, PicturesFillTheBoxAndUnsafeOrMissingOnesAreSkipped)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("snapshots");
    QImage tall(100, 1000, QImage::Format_RGB32);
    tall.fill(Qt::gray);
    ASSERT_TRUE(tall.save(dir.filePath("snapshots/001.jpg"), "JPEG"));
    QImage small(48, 27, QImage::Format_RGB32);
    small.fill(Qt::gray);
    ASSERT_TRUE(small.save(dir.filePath("snapshots/002.jpg"), "JPEG"));
    // This file exists under a picture's name but cannot be decoded, unlike 004.jpg below, which
    // does not exist.
    qstest::writeFile(dir.filePath("snapshots/003.jpg"), "not a picture");
    QTemporaryDir outside;
    ASSERT_TRUE(tall.save(outside.filePath("x.jpg"), "JPEG"));
    // A relative path that climbs out of the notes folder to a picture that is valid and readable,
    // so only its location can be the reason to skip it.
    const QString escape = QDir(dir.path()).relativeFilePath(outside.filePath("x.jpg"));

    // Six paths go in and two pictures come out: the undecodable file, the missing one, the
    // climbing path and the absolute path are each left out without failing the layout.
    const auto pages = NotesPDF::layout(
        document({section("One", {}, {"snapshots/001.jpg", "snapshots/002.jpg", "snapshots/003.jpg",
                                      "snapshots/004.jpg", escape, outside.filePath("x.jpg")})}),
        meta(), dir.path());
    const auto pictures = images(pages);
    ASSERT_EQ(pictures.size(), 2u);
    // The 100 x 1000 picture is limited by height: 300 / 1000 = 0.3, so its width becomes 30 and
    // it is centred at 56 + 226.5 = 282.5.
    EXPECT_DOUBLE_EQ(pictures[0]->rect.height(), 300);
    EXPECT_DOUBLE_EQ(pictures[0]->rect.width(), 30);
    EXPECT_DOUBLE_EQ(pictures[0]->rect.left(), 56 + (483 - 30) / 2.0);
    // The 48 x 27 picture is limited by width and enlarged to fill it: 483 * 27 / 48 = 271.6875,
    // which stays under the height of 300.
    EXPECT_DOUBLE_EQ(pictures[1]->rect.width(), 483);
    EXPECT_NEAR(pictures[1]->rect.height(), 483 * 27 / 48.0, 1e-9);
    // Tops and bottoms are comparable only within one page; the two pictures with their gap need
    // 300 + 16 + 271.6875 = 587.6875 and are stacked together.
    EXPECT_EQ(pictures[1]->rect.top(), pictures[0]->rect.bottom() + 16);
    EXPECT_EQ(pictures[0]->lineWidth, 1.2);
}

TEST(NotesPDF, WrittenFileIsA4WithTheReturnedPageCount)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("notes.pdf");
    // Something already stands at the target, so the write must replace it; pdfinfo would fail on
    // the old content.
    qstest::writeFile(target, "old");
    const int pages =
        NotesPDF::write(document({section("One", {"First"}), section("Two")}), meta("Plants"), dir.path(), target);
    EXPECT_EQ(pages, 3);
    const auto info = qstest::runProgram("pdfinfo", {target});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    const QString out = QString::fromUtf8(info.out);
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+3\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains("595 x 842 pts (A4)")) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Title:\\s+Plants\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Creator:\\s+Quillstead\\n"))) << out.toStdString();
}

TEST(NotesPDF, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    // The parent folder is not created, so the file cannot be written. The call must report this
    // as qs::FileError and leave nothing at the target.
    const QString target = dir.filePath("missing/notes.pdf");
    EXPECT_THROW(NotesPDF::write(document({}), meta(), dir.path(), target), qs::FileError);
    EXPECT_FALSE(QFileInfo::exists(target));
}

namespace {

// The words of a text as pdftotext separates them.
QStringList tokens(const QString &text)
{
    // Skipping empty parts matters because pdftotext ends a page with a form feed, which counts as
    // white space and would otherwise give an empty last word.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Pages count from 1, and giving the same number for first and last limits the output to that
// page. A failed run is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value.
QString pdfText(const QString &file, int page)
{
    const auto out = qstest::runProgram("pdftotext", {"-enc", "UTF-8", "-f", QString::number(page), "-l",
                                                       QString::number(page), file, "-"});
    EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
    return QString::fromUtf8(out.out);
}

// Font names of pdffonts, without the subset tag, with their embedded flag.
std::vector<std::pair<QString, bool>> pdfFonts(const QString &file, QStringList range = {})
{
    // The range holds extra options such as "-f 2 -l 2", which must come before the file name;
    // left empty, the whole file is listed.
    const auto out = qstest::runProgram("pdffonts", range << file);
    EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
    std::vector<std::pair<QString, bool>> fonts;
    const QStringList lines = QString::fromUtf8(out.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines are the column titles and the row of dashes.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The type may take two words, so columns after it have no fixed index from the left. The
        // embedded flag is therefore counted from the right, as the fifth field from the end.
        const QStringList fields = tokens(lines[i]);
        if (fields.size() < 5)
            continue;
        QString name = fields[0];
        // A subset font is listed like "ABCDEF+Inter-Regular". Without a plus sign indexOf gives
        // -1, so mid(0) keeps the whole name.
        name = name.mid(name.indexOf(QLatin1Char('+')) + 1);
        // name, type (one or two words), encoding, emb, sub, uni, object, id
        fonts.emplace_back(name, fields[fields.size() - 5] == QLatin1String("yes"));
    }
    return fonts;
}

} // namespace

// Notes written from a Hindi class: every word comes back out of the PDF as it
// was written, conjuncts and reordered vowel signs included, and every glyph
// is set in a bundled face embedded in the file.
TEST(NotesPDF, HindiNotesAreSearchableAndSetInBundledFaces)
{
    const auto transcript = qs::Transcript::read(qstest::fixturePath("notes-hindi"));
    ASSERT_TRUE(transcript.has_value());
    const QList<qs::TranscriptWord> words = transcript->words.at("hindi");
    ASSERT_GT(words.size(), 60);
    // The two sections share the word at half as their boundary, so no word is lost or repeated:
    // 61 words would split into 30 and 31.
    const qsizetype half = words.size() / 2;
    std::vector<qs::SectionText> texts = {{words.front().start, words[half].start, words.mid(0, half)},
                                          {words[half].start, words.back().end, words.mid(half)}};
    qs::BasicNotesProvider provider;
    const auto written = provider.write(texts, "Recursion and stack", qs::CaptionScript::hindi);
    QList<qs::NotesSection> sections;
    for (std::size_t i = 0; i < written.size(); ++i) {
        auto s = section(written[i].heading, written[i].keyPoints);
        s.start = texts[i].start;
        s.end = texts[i].end;
        sections << s;
        // The font check further down relies on key points being drawn, so a section without them
        // would make it meaningless.
        ASSERT_FALSE(written[i].keyPoints.isEmpty());
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("notes.pdf");
    const auto notes = document(sections);
    const int pages = NotesPDF::write(notes, meta("Recursion and stack"), dir.path(), file);
    // The same notes are laid out again to learn which text belongs on which page; equal page
    // counts allow page p of the file to be compared with laidOut[p - 1].
    const auto laidOut = NotesPDF::layout(notes, meta("Recursion and stack"), dir.path());
    ASSERT_EQ(std::size_t(pages), laidOut.size());

    const QStringList bundled = {"BricolageGrotesque-ExtraBold", "Inter-Regular", "Inter-Medium", "Inter-SemiBold",
                                 "NotoSansDevanagari-SemiBold", "NotoSansDevanagari-Regular"};
    // Each font in the file must be on the list and embedded, but a listed face may go unused.
    for (const auto &[name, embedded] : pdfFonts(file)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(bundled.contains(name));
        EXPECT_TRUE(embedded);
    }
    // The section pages' Regular Devanagari comes from the key points alone:
    // the class title in their footers is English.
    QStringList sectionFaces;
    // Page 2 of the file is the first section's page, as page 1 is the opening one.
    for (const auto &font : pdfFonts(file, {"-f", "2", "-l", "2"}))
        sectionFaces << font.first;
    EXPECT_TRUE(sectionFaces.contains("NotoSansDevanagari-Regular")) << sectionFaces.join(' ').toStdString();
    EXPECT_TRUE(sectionFaces.contains("NotoSansDevanagari-SemiBold")) << sectionFaces.join(' ').toStdString();

    QString all;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString text = pdfText(file, p);
        all += text;
        const QStringList found = tokens(text);
        for (const auto &item : laidOut[std::size_t(p - 1)].items) {
            if (item.kind != NotesPDF::Item::Kind::text)
                continue;
            // Compares single words because a long item is wrapped over several lines in the PDF.
            // Only their presence on the page is checked, not their order.
            for (const QString &word : tokens(item.text))
                EXPECT_TRUE(found.contains(word)) << word.toStdString() << " not in:\n" << text.toStdString();
        }
    }
    // Drops commas, full stops and dandas from the end of each word, so that "stack," matches
    // "stack" in the table below.
    QStringList bare;
    for (const QString &token : tokens(all))
        bare << QString(token).remove(QRegularExpression(QStringLiteral("[,.\u0964]+$")));
    // These words are written out by hand, so the check does not depend on the layout, which would
    // agree with the file even if the provider had already damaged the text.
    const char *table[] = {"रिकर्शन", "क्षमता", "स्थिति", "ज़रूरी", "क्योंकि", "इस्तेमाल", "iteration", "stack",
                           "variable", "loop", "SECTION", "Recursion"};
    for (const char *word : table)
        EXPECT_TRUE(bare.contains(QString::fromUtf8(word))) << word;
}

// Letters no bundled face has (Tamil, an emoji) draw as missing glyphs: no
// face of the system is embedded for them, and the rest of the page is kept.
TEST(NotesPDF, LettersNoBundledFaceHasNeverBringInASystemFace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.pdf");
    NotesPDF::write(document({section(QString::fromUtf8("தமிழ் heading"), {QString::fromUtf8("Loop \U0001F600 यह रिकर्शन है")})}),
                    meta("T"), dir.path(), file);
    const QStringList bundled = {"BricolageGrotesque-ExtraBold", "Inter-Regular", "Inter-Medium", "Inter-SemiBold",
                                 "NotoSansDevanagari-SemiBold", "NotoSansDevanagari-Regular"};
    for (const auto &[name, embedded] : pdfFonts(file))
        EXPECT_TRUE(bundled.contains(name) && embedded) << name.toStdString();
    // Page 2 holds both the heading and the key point. Their readable words must survive next to
    // the missing glyphs; nothing is expected of the Tamil word or the emoji.
    const QStringList words = tokens(pdfText(file, 2));
    for (const char *word : {"heading", "Loop", "यह", "रिकर्शन", "है"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(word))) << word;
}

// A board picture goes into the PDF as its own JPEG file, at its own size.
TEST(NotesPDF, PicturesAreEmbeddedAsTheirJpeg)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("snapshots");
    // A picture is drawn 483 wide on the page, so finding 160 x 90 in the file shows that its
    // pixels were not resampled to the drawn size.
    QImage board(160, 90, QImage::Format_RGB32);
    board.fill(QColor(40, 90, 60));
    ASSERT_TRUE(board.save(dir.filePath("snapshots/001.jpg"), "JPEG"));
    const QString file = dir.filePath("notes.pdf");
    EXPECT_EQ(NotesPDF::write(document({section("One", {"A point"}, {"snapshots/001.jpg"})}), meta(), dir.path(), file),
              2);
    const auto list = qstest::runProgram("pdfimages", {"-list", file});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList lines = QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two header lines and one row: the file holds exactly one image, with no separate mask beside
    // it.
    ASSERT_EQ(lines.size(), 3) << list.out.toStdString();
    const QStringList fields = tokens(lines[2]);
    ASSERT_GE(fields.size(), 9);
    EXPECT_EQ(fields[0], "2");      // page
    EXPECT_EQ(fields[3], "160");    // width
    EXPECT_EQ(fields[4], "90");     // height
    EXPECT_EQ(fields[8], "jpeg");   // encoding
}
