/*
 * Checks the widgets that arrange other content: a headline with one marked word, a section
 * header, a card and an empty state. The headline is tested first as a pure split of its text,
 * then for the layout it picks at a given width, and then for what a screen reader gets. The
 * others are sized by heightForWidth and most are shown before positions are read, because those
 * positions come from their layout.
 */
#include "design/type_style.h"
#include "ui/kit/card.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/headline_with_mark.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"

#include <QAccessible>
#include <QEnterEvent>

#include <gtest/gtest.h>

using namespace qs;

namespace {

using Parts = HeadlineWithMark::Parts;

// Delivers the hover directly, so the result does not depend on where the real pointer is.
void enter(QWidget &w)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&w, &event);
}

// Every accessible element under (and including) root with the role.
void collect(QAccessibleInterface *root, QAccessible::Role role, QStringList &names)
{
    // A missing interface, whether for the root or for a child, ends this branch and adds nothing.
    if (!root)
        return;
    // The element itself is looked at before its children, so names come out in reading order of
    // the tree.
    if (root->role() == role)
        names << root->text(QAccessible::Name);
    for (int i = 0; i < root->childCount(); ++i)
        collect(root->child(i), role, names);
}

} // namespace

TEST(HeadlineWithMark, Split)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> highlighted;
        std::optional<Parts> parts;
    };
    // No parts means nothing is marked. The match respects case and takes the first occurrence.
    // Spaces and tabs around the text before the mark are dropped, but a line break is kept, and
    // the text after the mark keeps its leading space. Composed and decomposed accents match each
    // other, and the marked part is returned in the spelling of the highlight argument. "Cafe"
    // does not match when an accent follows the e, since that would cut a character in two.
    const Case cases[] = {
        {"no highlight", "Your classes", std::nullopt, std::nullopt},
        {"not found", "Your classes", QStringLiteral("notes"), std::nullopt},
        {"other case", "Your classes", QStringLiteral("Classes"), std::nullopt},
        {"empty", "Your classes", QString(), std::nullopt},
        {"at start", "Notes first", QStringLiteral("Notes"), Parts{"", "Notes", " first"}},
        {"at end", "Last are reels", QStringLiteral("reels"), Parts{"Last are", "reels", ""}},
        {"repeated word", "ready, set, ready", QStringLiteral("ready"), Parts{"", "ready", ", set, ready"}},
        {"spaces and tabs trimmed", " \tAll   \t ready now", QStringLiteral("ready"), Parts{"All", "ready", " now"}},
        {"line break kept", "Your\nclasses ready", QStringLiteral("ready"), Parts{"Your\nclasses", "ready", ""}},
        {"line break at the end kept", "Hello\n ready", QStringLiteral("ready"), Parts{"Hello\n", "ready", ""}},
        {"decomposed é", QStringLiteral("Cafe\u0301 physics"), QStringLiteral("Caf\u00e9"), Parts{"", QStringLiteral("Caf\u00e9"), " physics"}},
        {"precomposed in text", QStringLiteral("Le caf\u00e9"), QStringLiteral("cafe\u0301"), Parts{"Le", QStringLiteral("cafe\u0301"), ""}},
        {"half a character", QStringLiteral("Cafe\u0301"), QStringLiteral("Cafe"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeadlineWithMark::split(c.text, c.highlighted), c.parts);
    }
}

TEST(HeadlineWithMark, OneLineUntilTheWidthRunsOut)
{
    HeadlineWithMark headline(QStringLiteral("Your classes, ready to study"), QStringLiteral("ready"), TypeStyle::h1);
    const double needed = headline.oneLineWidth();
    // The limit is inclusive: exactly the needed width still fits on one line, and one point less
    // does not.
    EXPECT_EQ(headline.layoutFor(needed), HeadlineWithMark::Layout::oneLine);
    EXPECT_EQ(headline.layoutFor(needed - 1), HeadlineWithMark::Layout::twoLines);
    EXPECT_GT(headline.heightForWidth(int(needed - 1)), headline.heightForWidth(int(needed)));

    HeadlineWithMark plain(QStringLiteral("Your classes"), std::nullopt, TypeStyle::h1);
    // Without a highlight there is nothing to split, so even a width of 10 does not select the
    // two-line layout.
    EXPECT_EQ(plain.layoutFor(10), HeadlineWithMark::Layout::plain);
    // Several leading spaces become exactly one in the one-line row.
    HeadlineWithMark spaced(QStringLiteral("All    ready"), QStringLiteral("ready"), TypeStyle::h1);
    HeadlineWithMark single(QStringLiteral("All ready"), QStringLiteral("ready"), TypeStyle::h1);
    EXPECT_EQ(spaced.oneLineWidth(), single.oneLineWidth());
}

TEST(HeadlineWithMark, ReadOnceAsAHeading)
{
    HeadlineWithMark headline(QStringLiteral("No classes yet"), QStringLiteral("classes"), TypeStyle::display);
    // One wide and one narrow size, since the accessible result must not depend on how the
    // headline is arranged.
    for (int width : {1000, 120}) {
        headline.resize(width, headline.heightForWidth(width));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&headline);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Heading);
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("No classes yet"));
        // The pieces of the headline must not appear as children, or the text would be read a
        // second time.
        EXPECT_EQ(a->childCount(), 0);
    }
}

TEST(SectionHeader, OneHeadingAndBaselinesLineUp)
{
    auto *button = new PrimaryButton(QStringLiteral("Export"));
    SectionHeader header(QStringLiteral("Reels"), std::nullopt, TypeStyle::h2, button);
    header.resize(600, header.heightForWidth(600));
    // Showing the header makes its layout run, so the positions below are final.
    header.show();
    QStringList headings;
    collect(QAccessible::queryAccessibleInterface(&header), QAccessible::Heading, headings);
    EXPECT_EQ(headings, QStringList{QStringLiteral("Reels")});
    // isHidden() reports the label's own state, not whether its window is on screen.
    EXPECT_TRUE(header.subtitleLabel()->isHidden());

    // Both sums are in the header's coordinates: the top of the widget plus the baseline inside
    // it. The tolerance of 1 allows for whole-pixel positions.
    const double title = header.titleLabel()->y() + header.titleLabel()->firstBaseline();
    const double trailing = button->y() + button->firstBaseline();
    EXPECT_NEAR(title, trailing, 1);
    // QRect::right() is left + width - 1, so a button flush with the edge of a 600-wide header
    // ends at 599.
    EXPECT_EQ(button->geometry().right(), 599);

    header.setSubtitle(QStringLiteral("3 reels"));
    EXPECT_FALSE(header.subtitleLabel()->isHidden());
    EXPECT_GT(header.heightForWidth(600), header.titleLabel()->height());
}

TEST(Card, OnlyElevatedInteractiveCardsLift)
{
    struct Case {
        bool elevated;
        bool interactive;
        QPointF hovered;
    };
    // The lift needs both flags, so three of the four combinations stay at rest.
    const Case cases[] = {
        {false, false, {0, 0}},
        {false, true, {0, 0}},
        {true, false, {0, 0}},
        {true, true, {-2, -2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elevated << c.interactive);
        auto *content = new TextLabel(QStringLiteral("Body"), TypeStyle::body, ColorToken::ink);
        Card card(content, 16, c.elevated, c.interactive);
        card.resize(300, card.heightForWidth(300));
        card.show();
        // Taken before the hover, because the content has to move together with the face.
        const QPoint rest = content->pos();
        enter(card);
        EXPECT_EQ(card.faceOffset(), c.hovered);
        EXPECT_EQ(content->pos(), rest + c.hovered.toPoint());
        // The shadow's room is kept only by elevated cards.
        EXPECT_EQ(card.faceRect().right() == card.rect().right() + 1, !c.elevated);
    }
}

TEST(EmptyState, MessageWrapsWithinItsMeasure)
{
    const QString message = QStringLiteral(
        "Press record and teach as usual. When you stop, the transcript, the notes and the reels are made for you.");
    EmptyState state(QStringLiteral("No classes yet"), QStringLiteral("classes"), message);
    state.resize(1000, state.heightForWidth(1000));
    state.show();
    // The state is 1000 wide, yet the message is held to 440 so that its lines stay readable.
    EXPECT_LE(state.message()->width(), 440);
    // At a width of 1e6 the text takes one line, so being taller than that proves that it wrapped.
    EXPECT_GT(state.message()->height(), state.message()->block().heightForWidth(1e6));
    // Half of 1000, so the narrower message sits in the middle.
    EXPECT_NEAR(state.message()->geometry().center().x(), 500, 1);
}
