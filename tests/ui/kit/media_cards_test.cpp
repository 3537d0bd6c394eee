/*
 * Checks the caption line, the reel and lecture cards, and the cache that holds drawn faces. Rules
 * such as paging, fonts and borders are compared with small tables through static functions, while
 * other cases size a card, paint it to an image and read pixels back. Cards get a flat-coloured
 * picture so that a sampled pixel has a known colour. The reduce-motion override and the shared
 * face cache are global state, so the first is turned off after use and the second is judged by
 * how its count changes.
 */
#include "design/color_token.h"
#include "design/reduce_motion.h"
#include "design/type_style.h"
#include "ui/kit/caption_line.h"
#include "ui/kit/chip.h"
#include "ui/kit/face_cache.h"
#include "ui/kit/lecture_card.h"
#include "ui/kit/reel_card.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

using namespace qs;

namespace {

// The number in each word is its index, so a wrong page slice can be read straight from the
// failure message.
QStringList tenWords()
{
    QStringList words;
    for (int i = 0; i < 10; ++i)
        words << QStringLiteral("w%1").arg(i);
    return words;
}

// Delivers the event directly, so the hover state is set on return without a real pointer or a
// shown window.
void enter(QWidget &w)
{
    QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&w, &event);
}

QWidget *plainPicture(const QColor &color)
{
    auto *picture = new QWidget;
    // Without auto fill a plain child widget does not paint its Window colour, and the samples
    // would miss it.
    picture->setAutoFillBackground(true);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, color);
    picture->setPalette(palette);
    return picture;
}

} // namespace

TEST(CaptionLine, ChunkPagesInFixedStepsOfTheSize)
{
    // A page starts at the current index rounded down to a multiple of 4: 5 gives start 4 and
    // place 1. Indexes outside the list are clamped first, so 42 becomes 9, on the short last page
    // of two words, and -3 becomes 0.
    struct Case {
        int current;
        int first, count, inPage;
    } cases[] = {{0, 0, 4, 0}, {1, 0, 4, 1}, {2, 0, 4, 2}, {3, 0, 4, 3}, {5, 4, 4, 1},
                 {9, 8, 2, 1}, {42, 8, 2, 1}, {-3, 0, 4, 0}};
    const QStringList words = tenWords();
    for (const Case &c : cases) {
        const CaptionLine::Page page = CaptionLine::chunk(words, c.current, 4);
        EXPECT_EQ(page.words, words.mid(c.first, c.count)) << c.current;
        EXPECT_EQ(page.current, c.inPage) << c.current;
    }
    // With no words the current index is ignored and an empty page comes back, so nothing divides
    // or indexes into the list.
    EXPECT_EQ(CaptionLine::chunk({}, 3, 4), CaptionLine::Page{});
}

TEST(CaptionLine, DevanagariAnywhereInAWordTakesTheDevanagariFace)
{
    // One Devanagari letter switches the whole word, as the mixed Latin entry shows. That face is
    // set smaller: 38 pixels where 40 were asked for.
    struct Case {
        const char *text;
        bool devanagari;
        const char *face;
        double pixels;
    } cases[] = {
        {"base", false, "BricolageGrotesque-ExtraBold", 40},
        {"रिकर्शन", true, "NotoSansDevanagari-SemiBold", 38},
        {"baseक", true, "NotoSansDevanagari-SemiBold", 38},
        {"॥", true, "NotoSansDevanagari-SemiBold", 38}, // U+0965, inside the block
        {"ꣲ", false, "BricolageGrotesque-ExtraBold", 40}, // U+A8F2, Devanagari Extended, outside it
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(OutlinedText::hasDevanagari(text), c.devanagari) << c.text;
        const QFont font = OutlinedText::font(text, 40);
        // The resolved name is that of the face in use, so a font that fell back to another one
        // fails here even if the requested family was right.
        EXPECT_EQ(resolvedPostScriptName(font), QString::fromLatin1(c.face)) << c.text;
        EXPECT_EQ(font.pixelSize(), int(c.pixels)) << c.text;
    }
    // The radius grows with the size but has a floor. The share that gives 2.2 at 40 would give
    // 0.55 at 10, and 1 comes back instead.
    EXPECT_DOUBLE_EQ(OutlinedText::outlineRadius(40), 2.2);
    EXPECT_DOUBLE_EQ(OutlinedText::outlineRadius(10), 1);
}

TEST(CaptionLine, OnlyTheCurrentWordIsPaddedAndOutsideTheListNoneIs)
{
    const QStringList words{QStringLiteral("the"), QStringLiteral("base")};
    // Index -1 and index 2, one past the end, both mean that no word is current, so their sizes
    // must agree.
    const auto plain = CaptionLine::wordSizes(words, -1, 20);
    const auto second = CaptionLine::wordSizes(words, 1, 20);
    EXPECT_EQ(plain, CaptionLine::wordSizes(words, 2, 20));
    EXPECT_DOUBLE_EQ(second[0].width(), plain[0].width());
    // The padding is 0.14 of the size on either side: 2 * 20 * 0.14 adds 5.6 to the width.
    EXPECT_DOUBLE_EQ(second[1].width(), plain[1].width() + 2 * 20 * 0.14);
    // A narrow width puts each word on its own row.
    EXPECT_GT(CaptionLine::heightFor(words, 0, 20, 10), CaptionLine::heightFor(words, 0, 20, 1000));
}

TEST(ReelCard, KeepStateShowsInBorderAndVeil)
{
    // Only the kept state changes the border, and only the discarded state has a veil.
    struct Case {
        ReelKeepState state;
        QColor color;
        double width;
        double veil;
    } cases[] = {{ReelKeepState::undecided, Palette::ink(), 2, 0},
                 {ReelKeepState::kept, Palette::accent(), 3, 0},
                 {ReelKeepState::discarded, Palette::ink(), 2, 0.7}};
    for (const Case &c : cases) {
        EXPECT_EQ(ReelCard::border(c.state), (ReelCard::Border{c.color, c.width})) << int(c.state);
        EXPECT_DOUBLE_EQ(ReelCard::veilOpacity(c.state), c.veil) << int(c.state);
    }
}

TEST(ReelCard, LabelHoldsEveryCaptionWordAndEmptyCaptionsStillDraw)
{
    ReelCard card({QStringLiteral("0:42"), tenWords(), 5, QStringLiteral("Title"), false, ReelKeepState::kept},
                  plainPicture(Qt::white));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Reel, 0:42. Caption: w0 w1 w2 w3 w4 w5 w6 w7 w8 w9"));
    // The 6 points taken off the width are put back on the height: 186 - 6 = 180, 180 / 0.5625 =
    // 320, and 320 + 6 = 326.
    EXPECT_EQ(card.heightForWidth(186), int(std::ceil(180 / 0.5625 + 6)));
    card.resize(186, card.heightForWidth(186));
    // With no caption words and no title the card must still paint, and its label keeps the
    // "Caption: " prefix with nothing after it.
    ReelCard empty({QStringLiteral("0:30"), {}, 0, std::nullopt, true, ReelKeepState::discarded},
                   plainPicture(Qt::white));
    empty.resize(186, empty.heightForWidth(186));
    EXPECT_EQ(empty.accessibleName(), QStringLiteral("Reel, 0:30. Caption: "));
    EXPECT_FALSE(card.grab().isNull());
    const QImage veiled = empty.grab().toImage();
    // The white picture under the 70 % surface veil.
    const QColor middle = veiled.pixelColor(veiled.width() / 2, veiled.height() / 2);
    // White contributes 0.3 * 1 and the veil 0.7 of the surface colour. The tolerance leaves room
    // for rounding to 8-bit channels.
    EXPECT_NEAR(middle.redF(), 0.3 + 0.7 * Palette::surface().redF(), 0.02);
}

TEST(LectureCard, ProgressBarOnlyWithAProgressAndZeroStillShowsIt)
{
    // Differs from the colours of the bar and the rule, so a sample tells which of them was
    // painted there.
    const QColor pictureColor(0x20, 0x80, 0x40);
    // No progress leaves the picture bare, while 0.0 draws an empty track. At 0.6 the sample at
    // 0.3 falls in the filled part and the one at 0.8 in the rest.
    struct Case {
        std::optional<double> progress;
        double at;  // fraction of the width sampled
        QColor expected;
    } cases[] = {{std::nullopt, 0.5, pictureColor},
                 {0.0, 0.5, Palette::line()},
                 {0.6, 0.3, Palette::accent()},
                 {0.6, 0.8, Palette::line()}};
    for (const Case &c : cases) {
        LectureCard card({QStringLiteral("Joins"), QStringLiteral("12 Dec"), QStringLiteral("5:00"), {}, c.progress},
                         plainPicture(pictureColor));
        card.resize(286, card.heightForWidth(286));
        const QImage image = card.grab().toImage();
        const QRectF face = card.faceRect();
        // The picture is 1.6 times as wide as it is high. Points serve directly as pixel positions
        // below, which holds at a pixel ratio of 1.
        const double pictureBottom = face.top() + face.width() / 1.6;
        // 3 points of the bar show above the 2-point rule.
        const QColor sample = image.pixelColor(int(face.left() + c.at * face.width()), int(pictureBottom - 4));
        EXPECT_EQ(sample.rgb(), c.expected.rgb()) << (c.progress ? *c.progress : -1) << " at " << c.at;
        // One point above the picture's bottom lies inside the 2-point rule, which is there with
        // or without a bar.
        const QColor rule = image.pixelColor(int(face.center().x()), int(pictureBottom - 1));
        EXPECT_EQ(rule.rgb(), Palette::ink().rgb());
    }
}

TEST(LectureCard, TitlesKeepTwoLinesAndCutTheThird)
{
    // Returns a pointer because widgets cannot be copied. The card is resized first so that its
    // title wraps at the width under test.
    const auto card = [](const QString &title) {
        auto c = std::make_unique<LectureCard>(
            LectureCard::Content{title, QStringLiteral("12 Dec"), QStringLiteral("5:00"), {}, std::nullopt},
            plainPicture(Qt::white));
        c->resize(286, c->heightForWidth(286));
        return c;
    };
    const auto one = card(QStringLiteral("Joins"));
    const auto two = card(QStringLiteral("Recursion and the call stack, with a base case"));
    const auto three = card(QStringLiteral("A very long class title about trigonometric identities that goes on and "
                                           "on past two lines of the card and then some more"));
    EXPECT_EQ(one->titleLines().size(), 1);
    EXPECT_EQ(two->titleLines().size(), 2);
    EXPECT_FALSE(two->titleLines().last().endsWith(QChar(0x2026)));
    // An ASSERT, because last() below needs a list that is not empty.
    ASSERT_EQ(three->titleLines().size(), 2);
    EXPECT_TRUE(three->titleLines().last().endsWith(QChar(0x2026)));
    // A one-line title takes the same height as two lines, so cards of equal width line up
    // whatever their titles.
    EXPECT_EQ(one->heightForWidth(286), two->heightForWidth(286));
    EXPECT_EQ(one->heightForWidth(286), three->heightForWidth(286));
    // Chips add their row; a long subtitle stays one line.
    const LectureCard withChips({QStringLiteral("Joins"), QString(200, QLatin1Char('x')), QStringLiteral("5:00"),
                                 {StatusChip::Status::of(StatusChip::Status::Kind::notesReady)}, std::nullopt},
                                plainPicture(Qt::white));
    // The chip row adds exactly 24. The 200-letter subtitle would add more if it were allowed to
    // wrap.
    EXPECT_EQ(withChips.heightForWidth(286), one->heightForWidth(286) + 24);
}

// Chips never shrink: a layout squeezing a row of cards stops at the chips' width.
TEST(LectureCard, ALayoutNeverMakesACardNarrowerThanItsChips)
{
    using S = StatusChip::Status;
    // The row owns both cards once the layout takes them in, and deletes them with itself.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *none = new LectureCard({QStringLiteral("Joins"), QStringLiteral("12 Dec"), QStringLiteral("5:00"), {},
                                  std::nullopt},
                                 plainPicture(Qt::white));
    auto *three = new LectureCard({QStringLiteral("Joins"), QStringLiteral("12 Dec"), QStringLiteral("5:00"),
                                   {S::of(S::Kind::notesReady), S::reels(3), S::of(S::Kind::videoReady)}, std::nullopt},
                                  plainPicture(Qt::white));
    layout->addWidget(none);
    layout->addWidget(three);
    // Too narrow for both cards at their preferred width of at least 280 each, so the layout has
    // to fall back on their minimum sizes.
    row.resize(300, 400);
    // The row is not shown, so the layout is run by hand to give the cards their geometry before
    // it is read.
    layout->activate();

    double chips = 0;
    for (const S &status : {S::of(S::Kind::notesReady), S::reels(3), S::of(S::Kind::videoReady)})
        chips += Chip::measure(StatusChip::content(status), 1).width();
    // Three chips have two gaps of 6 between them.
    chips += 2 * 6;
    // The three chips, the text block's padding and the card's outline and shadow.
    EXPECT_GE(three->width(), chips + 2 * 16);
    EXPECT_GT(three->width(), none->width());
    // A card without chips has a fixed minimum of 160. With chips the preferred width is 280, or
    // the minimum where the chips need more than that.
    EXPECT_EQ(none->minimumSizeHint().width(), 160);
    EXPECT_EQ(three->sizeHint().width(), std::max(280, three->minimumSizeHint().width()));
}

TEST(LectureCard, LabelJoinsTextsAndHoverLiftsUnlessMotionIsReduced)
{
    LectureCard card({QStringLiteral("Joins"), QStringLiteral("12 Dec"), QStringLiteral("5:00"),
                      {StatusChip::Status::reels(1), StatusChip::Status::of(StatusChip::Status::Kind::failed)},
                      std::nullopt},
                     plainPicture(Qt::white));
    const QString label = card.accessibleName();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Joins, 12 Dec, 5:00, "))) << label.toStdString();
    EXPECT_TRUE(label.contains(StatusChip::content(StatusChip::Status::reels(1)).text));
    card.resize(286, card.heightForWidth(286));
    enter(card);
    // The hovered face moves 2 points up and 2 to the left. The picture is a child widget, not
    // part of the painted face, so its position has to follow separately.
    EXPECT_EQ(card.faceOffset(), QPointF(-2, -2));
    EXPECT_EQ(card.picture()->pos(), (card.faceRect().topLeft() + QPointF(-2, -2)).toPoint());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_EQ(card.faceOffset(), QPointF(0, 0));
    // With motion reduced the same enter event must leave the face at rest.
    setReduceMotionOverride(true);
    enter(card);
    EXPECT_EQ(card.faceOffset(), QPointF(0, 0));
    // The override outlives this card, so it is turned off here for the tests that follow.
    setReduceMotionOverride(false);
}

namespace {

// Paints the card into an image at a chosen pixel ratio without showing it. The image has size
// times ratio pixels, so a 286-point card is 572 pixels wide at 2, and the ratio set on the image
// keeps the drawing in points.
QImage cardPicture(QWidget &card, double ratio)
{
    QImage image((QSizeF(card.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // New QImage memory is uninitialised. Without the fill, pixels the card leaves alone could
    // differ between two pictures of the same card.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the area around the face stays
    // transparent while the picture widget is still painted.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// A card keeps its drawing between paints; whatever changed after one paint
// must show at the next, as on a card made in the new state.
TEST(LectureCard, AChangeAfterPaintingShowsTheNewFace)
{
    const LectureCard::Content base{QStringLiteral("Joins"), QStringLiteral("12 Dec"), QStringLiteral("5:00"),
                                    {StatusChip::Status::of(StatusChip::Status::Kind::recorded)}, std::nullopt};
    // Turns a change of content into a change of card. Each call starts from a fresh copy of the
    // base content, so one case cannot build on another.
    const auto withContent = [base](auto change) {
        return [base, change](LectureCard &card) {
            LectureCard::Content content = base;
            change(content);
            card.setContent(content);
        };
    };
    // The ratio applies to the pictures taken after the change; the first is taken at 1. This lets
    // the pixel ratio case work with an empty change.
    struct Case {
        const char *change;
        std::function<void(LectureCard &)> apply;
        double ratio = 1;
    } cases[] = {
        {"title", withContent([](LectureCard::Content &c) { c.title = QStringLiteral("त्रिकोणमिति की मूल बातें"); })},
        {"subtitle", withContent([](LectureCard::Content &c) { c.subtitle = QStringLiteral("Yesterday, 18:05"); })},
        {"duration", withContent([](LectureCard::Content &c) { c.duration = QStringLiteral("1:02:00"); })},
        {"state", withContent([](LectureCard::Content &c) {
             c.statuses = {StatusChip::Status::of(StatusChip::Status::Kind::failed)};
         })},
        {"progress", withContent([](LectureCard::Content &c) { c.progress = 0.6; })},
        {"thumbnail",
         [](LectureCard &card) {
             QPalette palette = card.picture()->palette();
             palette.setColor(QPalette::Window, QColor(0xc0, 0x30, 0x30));
             card.picture()->setPalette(palette);
         }},
        {"hover", [](LectureCard &card) { enter(card); }},
        {"type scale", [](LectureCard &card) { setTypeScale(&card, 1.3); }},
        {"width", [](LectureCard &card) { card.resize(320, card.height()); }},
        {"pixel ratio", [](LectureCard &) {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        LectureCard card(base, plainPicture(QColor(0x20, 0x80, 0x40)));
        card.resize(286, card.heightForWidth(286) + 24);
        // This first painting fills the stored drawing. Without it there would be no old face that
        // could wrongly show up later.
        const QImage before = cardPicture(card, 1);
        c.apply(card);
        // Lets events posted by the change arrive before the card is painted again.
        QCoreApplication::processEvents();
        const QImage after = cardPicture(card, c.ratio);

        LectureCard fresh(base, plainPicture(QColor(0x20, 0x80, 0x40)));
        fresh.resize(card.size());
        c.apply(fresh);
        QCoreApplication::processEvents();
        // The change may have altered the size, so it is matched again; images of different sizes
        // would never compare equal.
        fresh.resize(card.size());
        const QImage expected = cardPicture(fresh, c.ratio);
        // Guards the comparison below: a change that alters no pixel would pass it even if the old
        // drawing were reused.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, expected);
    }
}

TEST(FaceCache, DropsTheLeastRecentlyUsedOverBudgetAndForgetsWhatItsOwnerDrops)
{
    QPixmap face(16, 16); // 1 KiB at 32 bits a pixel
    face.fill(Qt::red);
    // Room for exactly two of the small faces.
    FaceCache cache(2 * 1024);
    const quint64 a = cache.newId(), b = cache.newId(), c = cache.newId();
    cache.insert(a, face);
    cache.insert(b, face);
    // A lookup counts as a use. That makes b the oldest when c raises the total to 3 KiB, so b is
    // the one dropped.
    EXPECT_TRUE(cache.find(a)); // a is now the latest used
    cache.insert(c, face);
    EXPECT_TRUE(cache.find(a));
    EXPECT_FALSE(cache.find(b));
    EXPECT_TRUE(cache.find(c));
    EXPECT_EQ(cache.bytes(), 2 * 1024);

    // At 4 bytes a pixel this is 16 KiB, eight times the budget. An id whose face was dropped can
    // be filled again, as b is here.
    QPixmap large(64, 64);
    large.fill(Qt::blue);
    cache.insert(b, large); // alone over budget: kept, the others go
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.find(b));
    cache.remove(b);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(LectureCard, ACardGoneTakesItsFacesFromTheSharedCache)
{
    // Other cards may have left faces in the shared cache, so only the difference from this count
    // is checked.
    const int before = FaceCache::shared().count();
    {
        LectureCard card({QStringLiteral("Joins"), QStringLiteral("12 Dec"), QStringLiteral("5:00"), {}, std::nullopt},
                         plainPicture(Qt::white));
        card.resize(286, card.heightForWidth(286));
        // Called for its effect alone: painting puts one face into the shared cache.
        cardPicture(card, 1);
        EXPECT_EQ(FaceCache::shared().count(), before + 1);
    }
    // The card was destroyed at the end of the block and must have removed its face, or the count
    // would stay one higher.
    EXPECT_EQ(FaceCache::shared().count(), before);
}
