/*
 * Builds four sheets of drawn components: board sketches, the brand mark, reel cards and lecture
 * cards. The sheet functions make a SheetPage, fill it section by section and return it. Small
 * helpers fix a widget's size before it goes into a row, and for cards they work the height out
 * from the width. The registrations at the end store the sheet functions, which are called later,
 * when a page is wanted.
 */
#include "sheet.h"

#include "ui/kit/board_art.h"
#include "ui/kit/caption_line.h"
#include "ui/kit/lecture_card.h"
#include "ui/kit/reel_card.h"

#include <algorithm>

namespace qsdev {

// A class movie's still, from the thumbnails sheet.
QWidget *sheetMovieStill();

namespace {

using namespace qs;

QWidget *sized(QWidget *widget, int width, int height)
{
    widget->setFixedSize(width, height);
    return widget;
}

std::unique_ptr<QWidget> boardSketchesSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Board sketches"), 1400);
    page->addSection(QStringLiteral("320 × 200"));
    for (bool pen : {false, true}) {
        QList<QWidget *> rows[3];
        // Three sketches to a row by enum value: 0 to 2 go to row 0, 4 / 3 gives row 1 and 8 / 3
        // gives row 2. The array ends there, so a sketch with the value 9 needs a fourth row here
        // and another addRow below.
        for (BoardSketch sketch : kAllBoardSketches)
            rows[int(sketch) / 3] << sized(new BoardThumbnail(sketch, pen, 0.5), 320, 200);
        page->addRow(pen ? QStringLiteral("with pen") : QStringLiteral("no pen"), rows[0]);
        // An empty caption still takes up the label column, which keeps these rows aligned under
        // the first.
        page->addRow(QString(), rows[1]);
        page->addRow(QString(), rows[2]);
    }
    page->addSection(QStringLiteral("160 × 100"));
    for (bool pen : {false, true}) {
        QList<QWidget *> row;
        for (BoardSketch sketch : kAllBoardSketches)
            row << sized(new BoardThumbnail(sketch, pen, 0.5), 160, 100);
        page->addRow(pen ? QStringLiteral("with pen") : QStringLiteral("no pen"), row);
    }
    page->addSection(QStringLiteral("Wide and tall views"));
    page->addRow(QStringLiteral("wide 480 × 150"), {sized(new BoardThumbnail(BoardSketch::sqlJoin, true, 0.5), 480, 150)});
    QList<QWidget *> tall;
    // One sketch at three anchors, in a view taller than it is wide, so the effect of the anchor
    // can be compared.
    for (double anchor : {0.0, 0.4, 1.0})
        tall << sized(new BoardThumbnail(BoardSketch::triangle, false, anchor), 140, 240);
    page->addRow(QStringLiteral("tall, anchor 0, 0.4, 1"), tall);
    QList<QWidget *> reels;
    // Zoom stays at 1.3 while the focus moves; the chemistry board appended below has zoom 1 for
    // comparison.
    for (double focus : {0.0, 0.5, 1.0})
        reels << sized(new ReelBoard(BoardSketch::recursionTree, focus, 1.3), 135, 240);
    reels << sized(new ReelBoard(BoardSketch::chemistry, 0.7, 1.0), 135, 240);
    page->addRow(QStringLiteral("ReelBoard focus 0, 0.5, 1 (zoom 1.3); zoom 1"), reels);
    return page;
}

std::unique_ptr<QWidget> brandSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Brand mark and wordmark"), 1200);
    page->addSection(QStringLiteral("Brand mark"));
    QList<QWidget *> small;
    for (double size : {16.0, 24.0, 32.0, 48.0, 64.0, 128.0})
        small << new BrandMark(size);
    page->addRow(QStringLiteral("16 to 128"), small);
    // Taken as pixel widths, the six sizes above add up to 312 and these two to 768. With the 190
    // of the label column, a single row would be wider than the page's 1200.
    page->addRow(QStringLiteral("256, 512"), {new BrandMark(256), new BrandMark(512)});
    page->addSection(QStringLiteral("Wordmark"));
    page->addRow(QStringLiteral("14, 20, 32, 48"), {new Wordmark(14), new Wordmark(20), new Wordmark(32), new Wordmark(48)});
    return page;
}

// Reads the literal as UTF-8, which the Devanagari captions need, and splits at each space: "the
// base case stops" gives four words. Two spaces in a row would give an empty word.
QStringList words(const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); }

ReelCard *reel(ReelCard::Content content, BoardSketch sketch = BoardSketch::recursionTree, double focus = 0.3)
{
    auto *card = new ReelCard(std::move(content), new ReelBoard(sketch, focus, 1.3));
    // The height is worked out for the fixed width, so a change of 186 has to be made in both
    // places.
    card->setFixedSize(186, card->heightForWidth(186));
    return card;
}

std::unique_ptr<QWidget> reelCardsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Reel cards and caption lines"), 1400);
    const QStringList caption = words("so the base case stops the recursion before the stack overflows");
    const QString title = QStringLiteral("Why recursion needs a base case");
    using K = ReelKeepState;
    page->addSection(QStringLiteral("Keep states"));
    // Three cards alike but for the keep state, so a difference between them comes from that state
    // alone.
    page->addRow(QStringLiteral("undecided, kept, discarded; not playing"),
                 {reel({QStringLiteral("0:42"), caption, 5, title, false, K::undecided}),
                  reel({QStringLiteral("0:42"), caption, 5, title, false, K::kept}),
                  reel({QStringLiteral("0:42"), caption, 5, title, false, K::discarded})});
    // Besides playing, these differ from the row above in the board and in the third content
    // field, 1 instead of 5.
    page->addRow(QStringLiteral("the same, playing"),
                 {reel({QStringLiteral("0:42"), caption, 1, title, true, K::undecided}, BoardSketch::sqlJoin),
                  reel({QStringLiteral("0:42"), caption, 1, title, true, K::kept}, BoardSketch::sqlJoin),
                  reel({QStringLiteral("0:42"), caption, 1, title, true, K::discarded}, BoardSketch::sqlJoin)});
    page->addSection(QStringLiteral("Contents"));
    auto *hovered = reel({QStringLiteral("1:05"), caption, 9, std::nullopt, false, K::undecided}, BoardSketch::triangle);
    // reel() has fixed the width at 186, so the enter event lands at x = 93. It can be sent before
    // the card is in a row because the size doesn't come from the layout.
    hover(hovered);
    // The hovered card comes last and has the same content and board as the first, so the two ends
    // of the row show what hovering changes.
    page->addRow(QStringLiteral("no title, long title, no captions, Devanagari, hovered"),
                 {reel({QStringLiteral("1:05"), caption, 9, std::nullopt, false, K::undecided}, BoardSketch::triangle),
                  reel({QStringLiteral("12:30"), caption, 0,
                        QStringLiteral("A very long reel title that keeps going well past two full lines of the box"),
                        true, K::kept},
                       BoardSketch::graphCurve),
                  reel({QStringLiteral("0:30"), {}, 0, title, false, K::undecided}, BoardSketch::chemistry),
                  reel({QStringLiteral("0:55"), words("तो base case रिकर्शन को रोकता है"), 2,
                        QStringLiteral("रिकर्शन का base case"), true, K::undecided},
                       BoardSketch::forceDiagram),
                  hovered});
    page->addSection(QStringLiteral("Caption line"));
    for (double size : {22.0, 40.0}) {
        auto *line = new CaptionLine(words("the base case stops"), 1, size);
        auto *hindi = new CaptionLine(words("तो base case रुकता"), 2, size);
        for (CaptionLine *l : {line, hindi}) {
            l->setFixedSize(420, l->heightForWidth(420));
        }
        auto *dark = new QWidget;
        // A plain child widget doesn't fill itself with its Window colour unless this is set; the
        // caption would then stand on the page's own background.
        dark->setAutoFillBackground(true);
        QPalette palette = dark->palette();
        palette.setColor(QPalette::Window, QColor(0x30, 0x34, 0x40));
        dark->setPalette(palette);
        auto *wrap = new CaptionLine(words("a caption long enough to wrap onto a second line here"), 4, size);
        wrap->setParent(dark);
        wrap->setGeometry(10, 10, 420, wrap->heightForWidth(420));
        dark->setFixedSize(440, wrap->height() + 20);
        page->addRow(QStringLiteral("font size %1").arg(size), {line, hindi});
        page->addRow(QStringLiteral("wrapping at 420, %1").arg(size), {dark});
    }
    return page;
}

LectureCard *lecture(LectureCard::Content content, QWidget *picture)
{
    auto *card = new LectureCard(std::move(content), picture);
    // With a minimum of 250 the card is 286 wide, with 310 it is 310.
    const int width = std::max(286, card->minimumSizeHint().width()); // never narrower than its chips
    card->setFixedSize(width, card->heightForWidth(width));
    return card;
}

std::unique_ptr<QWidget> lectureCardsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Lecture cards"), 1400);
    using S = StatusChip::Status;
    using K = S::Kind;
    const QString subtitle = QStringLiteral("12 Dec · Data structures");
    page->addSection(QStringLiteral("Progress and chips"));
    // The chip takes 60 where the progress takes 0.6. Both are written by hand and have to agree.
    // nullopt means no progress, which is a different case from 0.0.
    page->addRow(QStringLiteral("progress none, 0, 0.6"),
                 {lecture({QStringLiteral("Recursion and the call stack"), subtitle, QStringLiteral("48:12"), {}, std::nullopt},
                          new BoardThumbnail(BoardSketch::recursionTree, false, 0.5)),
                  lecture({QStringLiteral("Recursion and the call stack"), subtitle, QStringLiteral("48:12"),
                           {S::processing(0)}, 0.0},
                          new BoardThumbnail(BoardSketch::recursionTree, false, 0.5)),
                  lecture({QStringLiteral("Recursion and the call stack"), subtitle, QStringLiteral("48:12"),
                           {S::processing(60)}, 0.6},
                          new BoardThumbnail(BoardSketch::recursionTree, true, 0.5))});
    page->addRow(QStringLiteral("0, 1, 3 chips"),
                 {lecture({QStringLiteral("Joins"), subtitle, QStringLiteral("5:00"), {}, std::nullopt},
                          new BoardThumbnail(BoardSketch::sqlJoin, false, 0.5)),
                  lecture({QStringLiteral("Joins"), subtitle, QStringLiteral("5:00"), {S::of(K::notesReady)}, std::nullopt},
                          new BoardThumbnail(BoardSketch::sqlJoin, false, 0.5)),
                  lecture({QStringLiteral("Joins"), subtitle, QStringLiteral("5:00"),
                           {S::of(K::notesReady), S::reels(3), S::of(K::videoReady)}, std::nullopt},
                          new BoardThumbnail(BoardSketch::sqlJoin, false, 0.5))});
    page->addSection(QStringLiteral("Titles and pictures"));
    // Cutting 16:9 down to 1.6 : 1 at full height keeps 1.6 / 1.78, about 90 percent, of the
    // picture's width.
    QWidget *movie = sheetMovieStill(); // 16:9, so cropped to the card's 1.6 : 1
    auto *hovered = lecture({QStringLiteral("Hovered"), subtitle, QStringLiteral("1:02:00"), {S::of(K::recorded)}, std::nullopt},
                            new BoardThumbnail(BoardSketch::chemistry, false, 0.5));
    hover(hovered);
    page->addRow(QStringLiteral("long title, Devanagari, movie still, hovered"),
                 {lecture({QStringLiteral("A very long class title about trigonometric identities that goes on past "
                                          "two lines of the card"),
                           QStringLiteral("A subtitle far too long for one line of the card, which is cut"),
                           QStringLiteral("1:12:09"), {S::of(K::transcript)}, std::nullopt},
                          new BoardThumbnail(BoardSketch::triangle, false, 0.5)),
                  lecture({QStringLiteral("त्रिकोणमिति की कक्षा: sin और cos"), QStringLiteral("१२ दिसंबर"),
                           QStringLiteral("30:00"), {S::of(K::basicNotes)}, std::nullopt},
                          new BoardThumbnail(BoardSketch::triangle, false, 0.5)),
                  lecture({QStringLiteral("Recorded class"), subtitle, QStringLiteral("0:45"), {S::of(K::failed)}, std::nullopt},
                          movie),
                  hovered});
    return page;
}

// Within this file the registrations run in the order written, so reel-cards, lecture-cards,
// board-sketches and brand follow one another in sheets(). Where they stand among the sheets of
// other files isn't fixed by this code.
SheetRegistration reelCards{{QStringLiteral("reel-cards"), QStringLiteral("reel cards in every keep state, caption lines"),
                             reelCardsSheet}};
SheetRegistration lectureCards{{QStringLiteral("lecture-cards"),
                                QStringLiteral("lecture cards with progress, chips, long titles, hovered"),
                                lectureCardsSheet}};
SheetRegistration boardSketches{{QStringLiteral("board-sketches"),
                                 QStringLiteral("board sketches at two sizes, tall views and reel crops"),
                                 boardSketchesSheet}};
SheetRegistration brand{{QStringLiteral("brand"), QStringLiteral("the brand mark from 16 to 512, the wordmark"),
                         brandSheet}};

} // namespace
} // namespace qsdev
