/*
 * Pins down how RecordShortcut treats a key and its modifier bits: the standard shortcut, the
 * labels and masks derived from the bits, and the JSON form. The constants below give the bits
 * short names, and the tests build shortcuts from them by constructor or by decoding. These two
 * routes differ on purpose: the constructor filters the bits, while decoding keeps whatever number
 * was stored.
 */
#include "capture/record_shortcut.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <gtest/gtest.h>

using qs::RecordShortcut;

namespace {
constexpr std::uint64_t kShift = RecordShortcut::shiftKey;
constexpr std::uint64_t kControl = RecordShortcut::controlKey;
constexpr std::uint64_t kOption = RecordShortcut::optionKey;
constexpr std::uint64_t kCommand = RecordShortcut::commandKey;
// A flag outside the four the shortcut knows, used to see where extra bits survive.
constexpr std::uint64_t kCapsLock = 0x10000;
} // namespace

TEST(RecordShortcut, StandardIsCtrlAltR)
{
    const RecordShortcut s = RecordShortcut::standard();
    EXPECT_EQ(s.keyCode, 0x72u); // the keysym of r
    // kOption | kCommand, which is 1572864 in the JSON below.
    EXPECT_EQ(s.modifiers, 0x180000u);
    EXPECT_EQ(s.keyLabel, "R");
    // 0x800 for option plus 0x100 for command, as in the table below.
    EXPECT_EQ(s.carbonModifiers(), 0x900u);
    EXPECT_EQ(s.xModifiers(), 0x4 | 0x8); // Control and Mod1
    EXPECT_EQ(qs::json::encode(s.toJson(), qs::json::Style::Compact),
              R"({"keyCode":114,"keyLabel":"R","modifiers":1572864})");
}

TEST(RecordShortcut, ModifierTable)
{
    struct Case {
        std::uint64_t modifiers;
        bool valid;
        QStringList symbols;
        std::uint32_t carbon;
    };
    // Command is shown as Ctrl and control as Super. Labels keep the order Ctrl, Alt, Shift, Super
    // whatever the bits, and the Carbon masks add up: 0x1000 + 0x800 + 0x200 + 0x100 = 0x1B00.
    // Shift alone still gets its label and mask but isn't valid.
    const std::vector<Case> cases{
        {kControl | kOption | kShift | kCommand, true, {"Ctrl", "Alt", "Shift", "Super", "K"}, 0x1B00},
        {0, false, {"K"}, 0},
        {kShift, false, {"Shift", "K"}, 0x200},
        {kControl, true, {"Super", "K"}, 0x1000},
        {kOption, true, {"Alt", "K"}, 0x800},
        {kCommand, true, {"Ctrl", "K"}, 0x100},
        {kControl | kShift, true, {"Shift", "Super", "K"}, 0x1200},
        {kCommand | kShift, true, {"Ctrl", "Shift", "K"}, 0x300},
        {kOption | kControl, true, {"Alt", "Super", "K"}, 0x1800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbols.join(' ').toStdString());
        const RecordShortcut s(0x6b, c.modifiers, "K");
        EXPECT_EQ(s.isValid(), c.valid);
        EXPECT_EQ(s.symbols(), c.symbols);
        EXPECT_EQ(s.display(), c.symbols.join('+'));
        EXPECT_EQ(s.carbonModifiers(), c.carbon);
    }
}

TEST(RecordShortcut, InitialiserDropsOtherFlagsDecodingKeepsThem)
{
    EXPECT_EQ(RecordShortcut(0x72, kCapsLock | kCommand, "R").modifiers, kCommand);

    // 1638400 is 0x190000, the standard 0x180000 plus Caps Lock's 0x10000. The extra bit stays in
    // modifiers but adds nothing to the mask or labels, and the unknown key "other" is ignored.
    const RecordShortcut decoded = RecordShortcut::fromJson(
        qs::json::parseObject(R"({"modifiers":1638400,"keyLabel":"R","keyCode":114,"other":1})"));
    EXPECT_EQ(decoded.modifiers, kCapsLock | kOption | kCommand);
    EXPECT_TRUE(decoded.isValid());
    EXPECT_EQ(decoded.carbonModifiers(), 0x900u);
    EXPECT_EQ(decoded.symbols(), (QStringList{"Ctrl", "Alt", "R"}));
    EXPECT_EQ(decoded.display(), "Ctrl+Alt+R");

    const RecordShortcut s = RecordShortcut::standard();
    EXPECT_EQ(RecordShortcut::fromJson(s.toJson()), s);
}

TEST(RecordShortcut, DecodingNeedsAllThreeKeys)
{
    // Each key is left out in turn, then come a number given as a string and two negative numbers.
    for (const char *bad : {R"({"keyCode":114,"modifiers":1572864})", R"({"keyCode":114,"keyLabel":"R"})",
                            R"({"modifiers":1572864,"keyLabel":"R"})", R"({"keyCode":"114","modifiers":1,"keyLabel":"R"})",
                            R"({"keyCode":-1,"modifiers":1,"keyLabel":"R"})", R"({"keyCode":1,"modifiers":-5,"keyLabel":"R"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RecordShortcut::fromJson(qs::json::parseObject(bad)), qs::JsonError);
    }
}
