/*
 * Checks that buttons measure, colour, move and take clicks according to shared rules. Where a
 * rule is a free function, such as the geometry, the fill or the face offset, the test calls it
 * first and then drives real widgets through the same states, so a widget that stopped following
 * the rule would fail. Hover and pressed states are produced with synthetic events and setDown,
 * without showing a window. Motion settings are global to the process, so a test that changes them
 * has to put them back.
 */
#include "design/reduce_motion.h"
#include "design/type_style.h"
#include "ui/kit/button_style.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/link_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;

namespace {

// The event is sent directly and handled before the call returns, so the hover state can be read
// on the next line wherever the real pointer is.
void enter(QWidget &w)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&w, &event);
}

void leave(QWidget &w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
}

// Paints once, as a frame on screen would.
void paint(QWidget &w)
{
    // A widget that was never shown or laid out has no useful size yet, and grab() draws it at
    // whatever size it has.
    w.resize(w.sizeHint());
    (void)w.grab();
}

// Holds the reduce motion override for one scope. The destructor switches it off instead of
// bringing back an earlier value, so an inner scope would also end an outer one.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { setReduceMotionOverride(on); }
    ~ReduceMotion() { setReduceMotionOverride(false); }
};

} // namespace

TEST(ButtonStyle, GeometryPerControlSize)
{
    struct Case {
        ControlSize size;
        ButtonGeometry geometry;
    };
    // Mini, regular and extra large share one geometry. Small changes just the height, and large
    // changes height, padding and text style.
    const Case cases[] = {
        {ControlSize::mini, {38, 16, TypeStyle::smallSemibold}},
        {ControlSize::small, {30, 16, TypeStyle::smallSemibold}},
        {ControlSize::regular, {38, 16, TypeStyle::smallSemibold}},
        {ControlSize::large, {48, 24, TypeStyle::bodySemibold}},
        {ControlSize::extraLarge, {38, 16, TypeStyle::smallSemibold}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.size));
        EXPECT_EQ(buttonGeometry(c.size), c.geometry);
        // The widgets take the geometry: capsule height and padded label.
        SecondaryButton button(QStringLiteral("Export"), std::nullopt, c.size);
        // The label is measured in the style the geometry names. At the large size the capsule
        // should be the text width plus 2 * 24, give or take 1 for rounding.
        const double label = QFontMetricsF(textStyle(c.geometry.style)).horizontalAdvance(QStringLiteral("Export"));
        EXPECT_EQ(button.faceRect().height(), c.geometry.height);
        EXPECT_NEAR(button.faceRect().width(), label + 2 * c.geometry.padding, 1);
        // The secondary button reserves nothing around its capsule, so its hint is exactly the
        // capsule height.
        EXPECT_EQ(button.sizeHint().height(), int(c.geometry.height));
    }
}

TEST(ButtonStyle, FillRulePressedThenHover)
{
    struct Case {
        bool pressed;
        bool hovered;
        ColorToken fill;
    };
    // Pressed wins over hovered, so the last two rows share a fill.
    const Case cases[] = {
        {false, false, ColorToken::surface},
        {false, true, ColorToken::background},
        {true, false, ColorToken::line},
        {true, true, ColorToken::line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressed << c.hovered);
        EXPECT_EQ(buttonFill(c.pressed, c.hovered), c.fill);

        SecondaryButton secondary(QStringLiteral("Copy"));
        IconButton icon(Symbol::gearshape, QStringLiteral("Settings"));
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(&secondary), static_cast<QAbstractButton *>(&icon)}) {
            if (c.hovered)
                enter(*b);
            // setDown() changes the state without emitting pressed or clicked.
            b->setDown(c.pressed);
        }
        EXPECT_EQ(secondary.fill(), c.fill);
        EXPECT_EQ(icon.fill(), c.fill);
    }
}

TEST(ButtonStyle, HoverFollowsEnterAndLeave)
{
    SecondaryButton button(QStringLiteral("Copy"));
    EXPECT_FALSE(button.isHovered());
    enter(button);
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.fill(), ColorToken::background);
    leave(button);
    EXPECT_FALSE(button.isHovered());
    EXPECT_EQ(button.fill(), ColorToken::surface);
}

TEST(PrimaryButton, FaceOffsetOverEnabledHoveredPressedReduceMotion)
{
    // Each bit is one condition, so 0 to 15 covers every combination. For example, 7 is enabled,
    // hovered and pressed and gives an offset of 2, while 15 adds reduce motion and gives 0.
    for (int bits = 0; bits < 16; ++bits) {
        const bool enabled = bits & 1;
        const bool hovered = bits & 2;
        const bool pressed = bits & 4;
        const bool reduced = bits & 8;
        SCOPED_TRACE(testing::Message() << "enabled " << enabled << " hovered " << hovered << " pressed " << pressed
                                        << " reduce motion " << reduced);
        // Expected offset: pressing wins over hovering, and a disabled button or reduced motion
        // keeps the face at rest.
        double d = 0;
        if (enabled && !reduced)
            d = pressed ? 2 : hovered ? -2 : 0;
        EXPECT_EQ(primaryFaceOffset(enabled, hovered, pressed, reduced), QPointF(d, d));

        // Declared before the button, so the setting covers the button's construction, painting
        // and destruction.
        ReduceMotion motion(reduced);
        PrimaryButton button(QStringLiteral("Record"));
        button.setEnabled(enabled);
        if (hovered)
            enter(button);
        button.setDown(pressed);
        paint(button);
        EXPECT_EQ(button.faceOffset(), QPointF(d, d));
        // The shadow never moves and is drawn whatever the state, fainter when disabled.
        EXPECT_EQ(button.shadow().shadowRect(button.faceRect()), button.faceRect().translated(4, 4));
        EXPECT_DOUBLE_EQ(button.shadow().shadowOpacity(), enabled ? 1.0 : 0.35);
    }
}

TEST(PrimaryButton, LiftAnimatesWithoutTheFreeze)
{
    // Lets the lift take time, so that the start and the end of it can be told apart.
    setMotionFrozen(false);
    PrimaryButton button(QStringLiteral("Record"));
    paint(button);
    enter(button);
    EXPECT_EQ(button.faceOffset(), QPointF(0, 0)); // on its way
    // Polls while running the event loop, which the animation needs in order to advance, and gives
    // up after 2000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(button.faceOffset(), QPointF(-2, -2), 2000);
    setMotionFrozen(true);
}

TEST(Buttons, NoIconGapWithoutSymbol)
{
    const QString title = QStringLiteral("Export");
    const double text = QFontMetricsF(textStyle(TypeStyle::smallSemibold)).horizontalAdvance(title);
    PrimaryButton plain(title);
    PrimaryButton withSymbol(title, Symbol::squareAndArrowUp);
    SecondaryButton secondaryPlain(title);
    EXPECT_DOUBLE_EQ(plain.labelWidth(), text);
    EXPECT_DOUBLE_EQ(secondaryPlain.labelWidth(), text);
    // The symbol adds its own width on top of the spacing, so the label must be strictly wider
    // than text plus spacing. Without a symbol neither is added.
    EXPECT_GT(withSymbol.labelWidth(), text + kLabelIconSpacing);
    // Room for the shadow (4) and the lift (2) around the primary capsule only.
    EXPECT_EQ(plain.sizeHint().height(), 38 + 6);
    EXPECT_EQ(secondaryPlain.sizeHint().height(), 38);
}

TEST(Buttons, ClickInACapsuleCornerDoesNothing)
{
    PrimaryButton primary(QStringLiteral("A longer title"));
    SecondaryButton secondary(QStringLiteral("A longer title"));
    IconButton icon(Symbol::xmark, QStringLiteral("Close"));
    const std::vector<QAbstractButton *> buttons{&primary, &secondary, &icon};
    for (QAbstractButton *b : buttons) {
        SCOPED_TRACE(b->metaObject()->className());
        // Nothing lays these widgets out, so they get their size here, before points inside them
        // are computed.
        b->resize(b->sizeHint());
        QSignalSpy clicks(b, &QAbstractButton::clicked);
        // The primary button's widget is larger than its capsule because of the shadow and lift.
        // Its corners are therefore taken from the face, as a point in the outer margin would miss
        // for another reason. The icon button is not an InkButton, so it uses its whole rectangle
        // and must stay out of the cast.
        const QRect box = b == &icon ? b->rect() : static_cast<InkButton *>(b)->faceRect().toRect();
        QTest::mouseClick(b, Qt::LeftButton, {}, box.topLeft() + QPoint(1, 1));
        QTest::mouseClick(b, Qt::LeftButton, {}, box.bottomRight() - QPoint(1, 1));
        EXPECT_EQ(clicks.count(), 0);
        // The spy is not reset, so a total of 1 shows that the centre click counted and both
        // corner clicks did not.
        QTest::mouseClick(b, Qt::LeftButton, {}, box.center());
        EXPECT_EQ(clicks.count(), 1);
    }
}

TEST(IconButton, TooltipEqualsAccessibleName)
{
    IconButton button(Symbol::ellipsis, QStringLiteral("More"), false, 44);
    EXPECT_EQ(button.toolTip(), QStringLiteral("More"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("More"));
    button.setLabel(QStringLiteral("Less"));
    // The accessible object was fetched before the label changed, so it has to report the current
    // label and not a copy from that time.
    EXPECT_EQ(button.toolTip(), a->text(QAccessible::Name));
    EXPECT_EQ(button.sizeHint(), QSize(44, 44));
}

TEST(SecondaryButton, DangerToneColoursTextAndOutline)
{
    EXPECT_EQ(SecondaryButton::toneColor(SecondaryButton::Tone::normal), ColorToken::ink);
    EXPECT_EQ(SecondaryButton::toneColor(SecondaryButton::Tone::danger), ColorToken::danger);
    SecondaryButton danger(QStringLiteral("Delete"), std::nullopt, ControlSize::regular, SecondaryButton::Tone::danger);
    // The danger tone leaves the fill alone: at rest it is the same surface colour as for any
    // other tone.
    EXPECT_EQ(danger.fill(), ColorToken::surface);
}

TEST(LinkButton, HitAreaIsItsOwnRectangle)
{
    LinkButton link(QStringLiteral("Undo"));
    link.resize(link.sizeHint());
    QSignalSpy clicks(&link, &QAbstractButton::clicked);
    // The outermost pixel counts here, unlike on the capsule buttons, where corners are dead.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(clicks.count(), 1);
}
