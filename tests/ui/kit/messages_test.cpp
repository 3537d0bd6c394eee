/*
 * Checks the shortcut hint, the toast and the banner by comparing what their static helpers return
 * and what real widgets built from the same inputs report. Most tests run a table of cases, with
 * the failing case named by a scoped trace. Texts, symbols and colours must match exactly, while
 * sizes that hang on the font are held to bounds or to differences between two widgets. Spoken
 * names are read through Qt's accessibility interface, as a screen reader would get them. The
 * tests share no state, so they can run in any order.
 */
#include "design/type_style.h"
#include "ui/kit/banner.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/link_button.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toast.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;

TEST(KeyboardShortcutHint, SpokenLabel)
{
    struct Case {
        QStringList keys;
        std::optional<QString> label;
        QString spoken;
    };
    const Case cases[] = {
        {{"Ctrl", "Alt", "R"}, QStringLiteral("Record"), "Record shortcut Ctrl Alt R"},
        {{"Ctrl", "Alt", "R"}, std::nullopt, "shortcut Ctrl Alt R"},
        {{}, QStringLiteral("Record"), "Record shortcut "},
        {{}, std::nullopt, "shortcut "},
        {{"\u2318", "\u2325", "\u21e7", "\u2303", "K"}, std::nullopt, "shortcut Ctrl Alt Shift Super K"},
        {{"R", "R"}, QStringLiteral("Twice"), "Twice shortcut R R"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken.toStdString());
        EXPECT_EQ(KeyboardShortcutHint::spokenLabel(c.keys, c.label), c.spoken);
        KeyboardShortcutHint hint(c.keys, c.label);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&hint);
        // Stops the test here on null, since the next lines use the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), c.spoken);
        // No children, so the caps are not offered as separate elements beside the one spoken
        // name.
        EXPECT_EQ(a->childCount(), 0);
    }
}

TEST(KeyboardShortcutHint, CapsAreAtLeastThirtyWide)
{
    for (const QString &key : {QStringLiteral("R"), QStringLiteral("\u2318"), QStringLiteral("Ctrl"),
                              QStringLiteral("Space"), QStringLiteral("Backspace")}) {
        SCOPED_TRACE(key.toStdString());
        const QSizeF cap = KeyboardShortcutHint::capSize(key, 1);
        EXPECT_GE(cap.width(), 30);
        EXPECT_GE(cap.height(), 24);
    }
    // A single letter sits exactly on the minimum of 30, while "Backspace" has to outgrow it.
    // Together they show a lower bound, not a fixed width.
    EXPECT_EQ(KeyboardShortcutHint::capSize(QStringLiteral("R"), 1).width(), 30);
    EXPECT_GT(KeyboardShortcutHint::capSize(QStringLiteral("Backspace"), 1).width(), 30);
    // No keys: the label alone.
    KeyboardShortcutHint labelOnly({}, QStringLiteral("Record"));
    KeyboardShortcutHint oneKey({QStringLiteral("R")}, QStringLiteral("Record"));
    // Both hints have the same label, so its font-dependent width cancels out. What is left is one
    // 30 wide cap and a gap of 8, and that gap must vanish along with the keys.
    EXPECT_EQ(oneKey.sizeHint().width() - labelOnly.sizeHint().width(), 8 + 30);
}

TEST(Toast, ActionOnlyWithTitleAndAction)
{
    struct Case {
        std::optional<QString> title;
        bool action;
        bool button;
    };
    // A button needs both a title and something to run. An empty std::function counts as no
    // action, so a title alone gives none.
    const Case cases[] = {
        {QStringLiteral("Undo"), true, true},
        {QStringLiteral("Undo"), false, false},
        {std::nullopt, true, false},
        {std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.title.has_value() << c.action);
        // Declared before the toast because the action holds a reference to it, and fresh for each
        // case so that one click must give exactly 1.
        int runs = 0;
        Toast toast(QStringLiteral("Deleted the section."), Toast::Kind::info, c.title,
                    c.action ? std::function<void()>([&runs] { ++runs; }) : std::function<void()>());
        toast.resize(toast.sizeHint());
        ASSERT_EQ(toast.actionButton() != nullptr, c.button);
        if (c.button) {
            QTest::mouseClick(toast.actionButton(), Qt::LeftButton);
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(toast.actionButton()->text(), QStringLiteral("Undo"));
        }
        // The height is the same for all four cases, so a button must not make the toast taller.
        EXPECT_EQ(toast.sizeHint().height(), 44 + 4);
    }
}

TEST(Toast, KindLooks)
{
    EXPECT_EQ(Toast::look(Toast::Kind::info).symbol, Symbol::infoCircleFill);
    EXPECT_EQ(Toast::look(Toast::Kind::info).color, ColorToken::ink);
    EXPECT_EQ(Toast::look(Toast::Kind::success).symbol, Symbol::checkmarkCircleFill);
    EXPECT_EQ(Toast::look(Toast::Kind::success).color, ColorToken::success);
    EXPECT_EQ(Toast::look(Toast::Kind::error).symbol, Symbol::exclamationmarkTriangleFill);
    EXPECT_EQ(Toast::look(Toast::Kind::error).color, ColorToken::danger);
}

TEST(Banner, KindsAndAnOverrideSymbol)
{
    struct Case {
        Banner::Kind kind;
        // With nullopt the banner takes the symbol of its kind.
        std::optional<Symbol> override;
        Symbol symbol;
        ColorToken symbolColor;
        ColorToken badgeFill;
        ColorToken outline;
    };
    const Case cases[] = {
        {Banner::Kind::info, std::nullopt, Symbol::info, ColorToken::ink, ColorToken::background, ColorToken::ink},
        {Banner::Kind::warning, std::nullopt, Symbol::exclamationmark, ColorToken::onHighlight, ColorToken::highlight,
         ColorToken::ink},
        {Banner::Kind::error, std::nullopt, Symbol::xmark, ColorToken::danger, ColorToken::background,
         ColorToken::danger},
        // An own symbol keeps the kind's colours and badge.
        {Banner::Kind::warning, Symbol::wifiSlash, Symbol::wifiSlash, ColorToken::onHighlight, ColorToken::highlight,
         ColorToken::ink},
        {Banner::Kind::error, Symbol::lock, Symbol::lock, ColorToken::danger, ColorToken::background,
         ColorToken::danger},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        Banner banner(QStringLiteral("Title"), QStringLiteral("Message"), c.kind, c.override);
        EXPECT_EQ(banner.symbol(), c.symbol);
        // The look is asked for by kind alone, so an override symbol has no way to change the
        // expected colours.
        const Banner::KindLook look = Banner::look(c.kind);
        EXPECT_EQ(look.symbolColor, c.symbolColor);
        EXPECT_EQ(look.badgeFill, c.badgeFill);
        EXPECT_EQ(look.outline, c.outline);
    }
}

TEST(Banner, LongMessageWrapsAndGrows)
{
    Banner shortBanner(QStringLiteral("Offline"), QStringLiteral("Basic notes for now."), Banner::Kind::warning);
    Banner longBanner(QStringLiteral("Offline"),
                      QStringLiteral("Notes are made on this computer until the connection is back. Reels are picked "
                                     "here too, and the server is asked again the next time."),
                      Banner::Kind::warning);
    longBanner.addAction(new LinkButton(QStringLiteral("Retry")));
    // A short message fits in 460, so the height must lie between 60 and 64. The 4 leave room for
    // differences in font metrics.
    EXPECT_GE(shortBanner.heightForWidth(460), 36 + 24);
    EXPECT_LE(shortBanner.heightForWidth(460), 36 + 24 + 4);
    // More than 20 extra means real added lines, not a rounding difference.
    EXPECT_GT(longBanner.heightForWidth(460), shortBanner.heightForWidth(460) + 20);
    // The height depends on the width, so it is worked out for 460 and set before the label is
    // measured.
    longBanner.resize(460, longBanner.heightForWidth(460));
    longBanner.show();
    // The label has to be at least as tall as its text needs at the width the layout gave it, or
    // the last line would be cut off.
    EXPECT_GE(longBanner.messageLabel()->height(), longBanner.messageLabel()->heightForWidth(longBanner.messageLabel()->width()));
    // The action stays reachable inside the banner's element.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&longBanner);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Offline"));
    EXPECT_GE(a->childCount(), 3);
}
