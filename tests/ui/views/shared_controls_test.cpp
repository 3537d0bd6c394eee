/*
 * Checks sizes, selection, spoken names and write-back of small widgets by building them directly
 * inside the tests. Selection controls get a getter and a setter over a local variable, so a click
 * can be followed from the button through the setter into that variable and back into the selected
 * index. Layout checks compare size hints and geometry with fixed point values. Motion settings
 * live outside the widgets, so the test that changes them sets them again before it goes on.
 */
#include "design/reduce_motion.h"
#include "ui/kit/animator.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text_label.h"
#include "ui/views/pill_menu.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"
#include "ui/views/underline_tabs.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;

TEST(ScriptToggle, OptionsAndLabels)
{
    CaptionScript script = CaptionScript::hindi;
    std::vector<CaptionScript> writes;
    // Getter and setter share `script`, so what a click writes is what the toggle reads next;
    // `writes` also keeps the number and order of the writes.
    ScriptToggle toggle([&] { return script; }, [&](const CaptionScript &s) {
        script = s;
        writes.push_back(s);
    });
    SegmentedPills *pills = toggle.pills();
    ASSERT_EQ(pills->options().size(), 3u);
    const QString titles[] = {QStringLiteral("Hinglish"), QStringLiteral("हिंदी"), QStringLiteral("English")};
    const QString spoken[] = {QStringLiteral("Captions in Hinglish"), QStringLiteral("Captions in Hindi"),
                              QStringLiteral("Captions in English")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pills->options()[size_t(i)].title, titles[i]);
        EXPECT_EQ(pills->options()[size_t(i)].devanagari, i == 1);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(pills->optionButton(i));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), spoken[i]);
    }
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Caption script"));
    EXPECT_EQ(pills->selectedIndex(), 1);
    // The toggle is never shown, so the pills get their hinted size by hand before a button is
    // clicked at its centre.
    pills->resize(pills->sizeHint());
    QTest::mouseClick(pills->optionButton(2), Qt::LeftButton, {}, pills->optionButton(2)->rect().center());
    // Comparing the whole vector proves one click makes exactly one write; a second write of the
    // same value would fail here.
    EXPECT_EQ(writes, std::vector<CaptionScript>{CaptionScript::english});
    EXPECT_EQ(pills->selectedIndex(), 2);

    ScriptToggle compact([&] { return script; }, [](const CaptionScript &) {}, true);
    EXPECT_EQ(compact.sizeHint().height(), 32);
    EXPECT_EQ(toggle.sizeHint().height(), 36);
}

TEST(UnderlineTabs, SelectionUnderlineAndNoMatch)
{
    // `other` is left out of the binding's list below, so it stands for a value that no tab
    // matches.
    enum class Tab { notes, reels, video, other };
    Tab current = Tab::other;
    UnderlineTabs tabs({{QStringLiteral("Notes"), QStringLiteral("Basic")},
                        {QStringLiteral("Reels"), QStringLiteral("3")},
                        {QStringLiteral("Video"), std::nullopt}});
    // The list's order ties values to tab positions: index 1 is `Tab::reels`. The binding is a
    // child of `tabs`, which deletes it, and `current` is declared earlier, so it outlives both
    // lambdas.
    auto *binding = new UnderlineTabsOf<Tab>(&tabs, {Tab::notes, Tab::reels, Tab::video}, [&] { return current; },
                                             [&](const Tab &t) { current = t; });
    tabs.resize(tabs.sizeHint());
    tabs.show();
    EXPECT_EQ(tabs.selectedIndex(), std::nullopt);
    EXPECT_TRUE(tabs.underlineRect().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(tabs.tabButton(i))->state().selected);

    QTest::mouseClick(tabs.tabButton(1), Qt::LeftButton, {}, tabs.tabButton(1)->rect().center());
    EXPECT_EQ(current, Tab::reels);
    const QRectF reels = tabs.tabRect(1);
    // The underline is the lowest 3 points of the tab: a tab whose bottom is at 40 gets a strip
    // from 37 to 40. `QRectF::bottom()` is top plus height, so no extra 1 is needed.
    EXPECT_EQ(tabs.underlineRect(), QRectF(reels.left(), reels.bottom() - 3, reels.width(), 3));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(tabs.tabButton(1))->state().selected);

    // Reduce motion still moves the underline to the new tab.
    setMotionFrozen(false);
    setReduceMotionOverride(true);
    QTest::mouseClick(tabs.tabButton(2), Qt::LeftButton, {}, tabs.tabButton(2)->rect().center());
    // Polls for up to 2 seconds while events run, since the underline need not have arrived when
    // the click returns.
    QTRY_COMPARE_WITH_TIMEOUT(tabs.underlineRect().left(), tabs.tabRect(2).left(), 2000);
    setReduceMotionOverride(false);
    setMotionFrozen(true);

    current = Tab::other;
    // Assigning `current` directly tells nobody, so the binding has to be asked to read the getter
    // again.
    binding->refresh();
    EXPECT_TRUE(tabs.underlineRect().isEmpty());
}

TEST(UnderlineTabs, BadgesKeepTheirLeastSize)
{
    UnderlineTabs plain({{QStringLiteral("Notes"), std::nullopt}});
    // Both tabs carry the same title, which leaves the badge and its gap as the whole difference
    // in width, 26 points.
    UnderlineTabs badged({{QStringLiteral("Notes"), QStringLiteral("3")}});
    // A one-digit badge still takes the 20-point capsule, 6 after the title.
    EXPECT_EQ(badged.tabRect(0).width() - plain.tabRect(0).width(), 6 + 20);
    EXPECT_GE(badged.tabRect(0).height(), 18 + 8 + 3);
}

TEST(PillMenu, HugsOrFills)
{
    // One menu serves all the buttons here and is declared first, so it is destroyed after them.
    QMenu menu;
    menu.addAction(QStringLiteral("Built-in display"));
    PillMenu hug(QStringLiteral("Built-in display"), Symbol::display, false, &menu);
    PillMenu fill(QStringLiteral("Built-in display"), Symbol::display, true, &menu);
    PillMenu bare(QStringLiteral("Built-in display"), std::nullopt, false, &menu);
    EXPECT_EQ(hug.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(fill.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(hug.sizeHint().height(), 30);
    // Without a symbol the same title needs less width, which shows that the icon's space is not
    // kept when there is none.
    EXPECT_LT(bare.sizeHint().width(), hug.sizeHint().width());
    EXPECT_EQ(hug.menu(), &menu);
    EXPECT_EQ(hug.popupMode(), QToolButton::InstantPopup);

    CardMenu more(QStringLiteral("More"), &menu);
    EXPECT_EQ(more.sizeHint(), QSize(30, 30));
    EXPECT_EQ(more.accessibleName(), QStringLiteral("More"));
}

TEST(SettingRow, DetailWrapsAndTheControlIsCentred)
{
    auto *control = new InkSwitch(true, QStringLiteral("Countdown"));
    SettingRow plain(QStringLiteral("Countdown"), std::nullopt, control);
    plain.resize(600, plain.heightForWidth(600));
    plain.show();
    // A row without a detail still has the label object, but hidden, so `detailLabel()` can be
    // called either way.
    EXPECT_TRUE(plain.detailLabel()->isHidden());
    EXPECT_EQ(plain.height(), 26 + 24);
    // `QRect::right()` is left plus width minus 1, so 599 is the last column of a 600-wide row:
    // the control touches the right edge.
    EXPECT_EQ(control->geometry().right(), 599);
    // Integer rectangles round their centres, so items of odd and even height may differ by 1.
    EXPECT_NEAR(plain.titleLabel()->geometry().center().y(), control->geometry().center().y(), 1);

    const QString detail = QStringLiteral("Parts of the class where you write without speaking play faster in the "
                                          "edited video and the reels, so students spend their time on what you explain.");
    SettingRow wrapped(QStringLiteral("Speed up silent writing"), detail, new InkSwitch(false, QStringLiteral("Speed")));
    EXPECT_GT(wrapped.heightForWidth(400), wrapped.heightForWidth(1400));
    wrapped.resize(400, wrapped.heightForWidth(400));
    wrapped.show();
    // Counts lines at the width the label really received from the layout, so the test fails if
    // the text is given more room than the row has.
    EXPECT_GT(wrapped.detailLabel()->block().lineCount(wrapped.detailLabel()->width()), 1);
}
