/*
 * Exercises the pieces the widgets build on: symbol images, the two schedulers, the refresh gate,
 * change tracking, the animator and the text helpers. ManualScheduler cases move time by hand with
 * advance(), while the TimerScheduler, gate and unfrozen animator cases need the Qt event loop to
 * turn before a result can be read. Frozen motion is global state: the animator cases count on it
 * being on when they start, switch it off for the part that needs real time, and switch it on
 * again at the end.
 */
#include "ui/kit/animator.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text.h"

#include "design/motion.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <memory>

using namespace qs;

TEST(Symbol, EverySymbolRendersInEachWeight)
{
    const SymbolWeight weights[] = {SymbolWeight::regular, SymbolWeight::medium, SymbolWeight::semibold,
                                    SymbolWeight::bold, SymbolWeight::heavy};
    for (Symbol symbol : allSymbols()) {
        SCOPED_TRACE(symbolName(symbol).toStdString());
        EXPECT_EQ(symbolFromName(symbolName(symbol)), symbol);
        for (SymbolWeight weight : weights) {
            // Size 16 at scale 2 must give 32 by 32 pixels. The null check is an ASSERT, which
            // leaves the test, because the pixel reads below need a real image.
            const QImage image = symbolImage(symbol, weight, 16, 2, Qt::black);
            ASSERT_FALSE(image.isNull()) << symbolResource(symbol, weight).toStdString();
            EXPECT_EQ(image.size(), QSize(32, 32));
            // An image of the right size can still be blank, so more than 8 of its 1024 pixels
            // must be over half opaque.
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            EXPECT_GT(inked, 8);
        }
    }
    EXPECT_EQ(symbolFromName(QStringLiteral("no.such.symbol")), std::nullopt);
}

TEST(Symbol, VariantRule)
{
    // Both fill symbols give the fill variant, one at regular and one at bold, so weight does not
    // matter to them. For clock the step to the bold drawing lies between semibold and bold.
    EXPECT_EQ(symbolVariant(Symbol::checkmarkCircleFill, SymbolWeight::regular), SymbolVariant::fill);
    EXPECT_EQ(symbolVariant(Symbol::largecircleFillCircle, SymbolWeight::bold), SymbolVariant::fill);
    EXPECT_EQ(symbolVariant(Symbol::clock, SymbolWeight::bold), SymbolVariant::bold);
    EXPECT_EQ(symbolVariant(Symbol::clock, SymbolWeight::heavy), SymbolVariant::bold);
    EXPECT_EQ(symbolVariant(Symbol::clock, SymbolWeight::semibold), SymbolVariant::regular);
    EXPECT_NE(symbolResource(Symbol::clock, SymbolWeight::bold), symbolResource(Symbol::clock, SymbolWeight::medium));
}

TEST(Symbol, TintIsTheColourAndTheCacheKeepsColoursApart)
{
    // The two requests differ in colour alone. A cache key without the colour would hand the red
    // image back for the blue request.
    const QImage red = symbolImage(Symbol::circle, SymbolWeight::bold, 20, 1, QColor(255, 0, 0));
    const QImage blue = symbolImage(Symbol::circle, SymbolWeight::bold, 20, 1, QColor(0, 0, 255));
    bool sawRed = false;
    bool sawBlue = false;
    // Row 10 runs through the middle of the 20-pixel image and crosses the ring. Only fully opaque
    // pixels count, since the soft edges mix in transparency.
    for (int x = 0; x < 20; ++x) {
        const QColor r = red.pixelColor(x, 10);
        const QColor b = blue.pixelColor(x, 10);
        sawRed = sawRed || (r.alpha() == 255 && r.red() == 255 && r.blue() == 0);
        sawBlue = sawBlue || (b.alpha() == 255 && b.blue() == 255 && b.red() == 0);
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlue);
}

TEST(ManualScheduler, FiresInTimeOrder)
{
    ManualScheduler scheduler;
    QObject owner;
    QStringList fired;
    // The latest task is registered first, so the firing order has to come from the due time and
    // not from the order of the calls.
    scheduler.after(&owner, 300, [&] { fired << QStringLiteral("c@%1").arg(scheduler.now()); });
    scheduler.after(&owner, 100, [&] { fired << QStringLiteral("a@%1").arg(scheduler.now()); });
    // Shares its due time with the task above; ties run in the order they were registered.
    scheduler.after(&owner, 100, [&] { fired << QStringLiteral("b@%1").arg(scheduler.now()); });
    // A repeating task first runs after one full interval, so it fires at 150 and 300 and not at
    // 0.
    const auto tick = scheduler.every(&owner, 150, [&] { fired << QStringLiteral("tick@%1").arg(scheduler.now()); });
    // A task asked for by a task runs in the same advance when it falls due.
    scheduler.after(&owner, 200, [&] {
        fired << QStringLiteral("d@%1").arg(scheduler.now());
        scheduler.after(&owner, 50, [&] { fired << QStringLiteral("e@%1").arg(scheduler.now()); });
    });
    // One short of the earliest due time, so nothing may run yet.
    scheduler.advance(99);
    EXPECT_TRUE(fired.isEmpty());
    scheduler.advance(251);
    // Each callback sees now() at its own due time, not at 350 where the advance ends. The nested
    // task is due at 200 + 50 = 250 and so goes ahead of c.
    EXPECT_EQ(fired, (QStringList{"a@100", "b@100", "tick@150", "d@200", "e@250", "c@300", "tick@300"}));
    EXPECT_EQ(scheduler.now(), 350);
    // The next tick would be due at 450. Cancelling it leaves nothing pending, and the long
    // advance adds no entry to the seven.
    scheduler.cancel(tick);
    scheduler.advance(1000);
    EXPECT_EQ(fired.size(), 7);
    EXPECT_EQ(scheduler.pending(), 0);
}

TEST(ManualScheduler, TasksGoWithTheirOwner)
{
    ManualScheduler scheduler;
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    scheduler.after(owner.get(), 10, [&] { ++runs; });
    scheduler.every(owner.get(), 10, [&] { ++runs; });
    EXPECT_EQ(scheduler.pending(), 2);
    // Destroying the owner drops the one-shot and the repeating task at once, before any time
    // passes.
    owner.reset();
    EXPECT_EQ(scheduler.pending(), 0);
    scheduler.advance(100);
    EXPECT_EQ(runs, 0);
}

TEST(TimerScheduler, RunsAndIsCancelledWithItsOwner)
{
    TimerScheduler scheduler;
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    // A zero delay still waits for the event loop, which leaves time to cancel the second task.
    // The steps 1, 100 and 10 differ so that a wrong total tells which task ran.
    scheduler.after(owner.get(), 0, [&] { ++runs; });
    const auto gone = scheduler.after(owner.get(), 0, [&] { runs += 100; });
    scheduler.cancel(gone);
    QTRY_COMPARE(runs, 1);
    scheduler.after(owner.get(), 0, [&] { runs += 10; });
    owner.reset();
    // Keeps the event loop turning for 20 ms, so that a timer outliving its owner would have fired
    // by the check.
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
}

TEST(RefreshGate, HundredSignalsInOneTurnGiveOneRefresh)
{
    QObject owner;
    int refreshes = 0;
    auto *gate = new RefreshGate(&owner, [&] { ++refreshes; });
    QObject source;
    // QObject emits objectNameChanged only when the name differs, which is why the loop sets a new
    // name each time.
    gate->watch(&source, &QObject::objectNameChanged);
    for (int i = 0; i < 100; ++i)
        source.setObjectName(QStringLiteral("name %1").arg(i));
    // The signals only mark the gate as pending; the callback waits for the event loop.
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(gate->isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    // The next turn's requests give the next refresh.
    gate->request();
    gate->request();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

TEST(RefreshGate, NothingRunsAfterTheOwnerIsGone)
{
    int refreshes = 0;
    auto owner = std::make_unique<QObject>();
    auto *gate = new RefreshGate(owner.get(), [&] { ++refreshes; });
    gate->request();
    // The owner goes while a refresh is pending, and the event loop turn that would have delivered
    // it must not call back.
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
}

TEST(Presented, AnswersOnlyForChanges)
{
    Presented<int> presented;
    // The first value counts as a change because nothing was presented before. After reset() the
    // same holds, so even a repeated 2 answers true.
    EXPECT_TRUE(presented.update(1));
    EXPECT_FALSE(presented.update(1));
    EXPECT_TRUE(presented.update(2));
    presented.reset();
    EXPECT_TRUE(presented.update(2));
}

TEST(Animator, FrozenMotionJumpsToTheEnd)
{
    Animator animator(0);
    QSignalSpy changes(&animator, &Animator::valueChanged);
    // Frozen motion sets the end value inside the call and signals once; asking again for the
    // value already held signals nothing.
    animator.animateTo(2, Motion::hover());
    EXPECT_EQ(animator.value(), 2);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_EQ(changes.count(), 1);
    animator.animateTo(2, Motion::hover());
    EXPECT_EQ(changes.count(), 1);

    setMotionFrozen(false);
    animator.animateTo(0, Motion::fade());
    EXPECT_TRUE(animator.isRunning());
    // The target reads 0 from the start, while the value travels there as the event loop runs.
    EXPECT_EQ(animator.target(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(animator.value(), 0.0, 2000);
    setMotionFrozen(true);
}

TEST(Animator, FrozenLoopsRestAtAFixedPhase)
{
    Animator animator(0.3);
    animator.loop(0, 360, 1000, QEasingCurve(QEasingCurve::Linear), Animator::LoopMode::restart);
    EXPECT_FALSE(animator.isLooping());
    EXPECT_EQ(animator.value(), 0);
    // OutCubic would turn 0.5 into 0.875, so the resting value shows that the curve is not applied
    // to the phase. Without the last argument, as above, the loop rests at its start.
    animator.loop(0, 1, 1400, QEasingCurve(QEasingCurve::OutCubic), Animator::LoopMode::restart, 0.5);
    EXPECT_EQ(animator.value(), 0.5);

    setMotionFrozen(false);
    animator.loop(0, 1, 50, QEasingCurve(QEasingCurve::Linear), Animator::LoopMode::reverse);
    EXPECT_TRUE(animator.isLooping());
    // It keeps coming back: the value passes 0.9 and later falls below 0.1 again.
    QTRY_VERIFY_WITH_TIMEOUT(animator.value() > 0.9, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(animator.value() < 0.1, 2000);
    EXPECT_TRUE(animator.isLooping());
    // Setting a value directly ends the loop; otherwise its next step would overwrite the value.
    animator.setValue(0);
    EXPECT_FALSE(animator.isLooping());
    setMotionFrozen(true);
}

TEST(Text, Trimming)
{
    EXPECT_EQ(trimSpacesAndTabs(QStringLiteral(" \t a b \t ")), QStringLiteral("a b"));
    // The newline stops this trim, so the spaces inside it stay as well.
    EXPECT_EQ(trimSpacesAndTabs(QStringLiteral("\n a \n")), QStringLiteral("\n a \n"));
    EXPECT_EQ(trimWhiteSpace(QStringLiteral("\n a \n")), QStringLiteral("a"));
    // An empty needle is found nowhere, unlike with QString::contains, which answers true for it.
    EXPECT_FALSE(containsText(QStringLiteral("anything"), QString()));
    EXPECT_TRUE(containsText(QStringLiteral("Anything"), QStringLiteral("any")));
    EXPECT_EQ(countNoun(1, QStringLiteral("reel"), QStringLiteral("reels")), QStringLiteral("1 reel"));
    EXPECT_EQ(countNoun(0, QStringLiteral("reel"), QStringLiteral("reels")), QStringLiteral("0 reels"));
}

TEST(Text, CanonicalSearchMapsBack)
{
    // The range is a start and a length in UTF-16 units of the text as given, not of a normalised
    // copy. An empty range means no match.
    struct Case {
        QString text;
        QString needle;
        std::optional<TextRange> range;
    };
    // The first match covers 5 units because the accent is a separate mark in the text, though the
    // needle has 4. Case matters, and an empty needle gives no match. A match may not split a
    // character: a plain e skips the accented one and is found at 2, and the last needle is found
    // as a whole at 5.
    const Case cases[] = {
        {QStringLiteral("Cafe\u0301 au lait"), QStringLiteral("Caf\u00e9"), TextRange{0, 5}},
        {QStringLiteral("le caf\u00e9"), QStringLiteral("cafe\u0301"), TextRange{3, 4}},
        {QStringLiteral("ab ab"), QStringLiteral("ab"), TextRange{0, 2}},
        {QStringLiteral("Ab"), QStringLiteral("ab"), std::nullopt},
        {QStringLiteral("abc"), QString(), std::nullopt},
        {QStringLiteral("e\u0301e"), QStringLiteral("e"), TextRange{2, 1}},
        {QStringLiteral("क्षा कक्षा"), QStringLiteral("कक्षा"), TextRange{5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(findCanonical(c.text, c.needle), c.range);
    }
}

TEST(Text, ElidingCutsWholeCharacters)
{
    const QFont font = QFont();
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("कक्षा त्रिकोणमिति Cafe\u0301 Cafe\u0301 Cafe\u0301");
    EXPECT_EQ(elideGraphemes(text, metrics, 1e6), text);
    // Each width is below the full advance, so each pass has to cut. Steps of 7 move the cut
    // through conjuncts and accented letters.
    for (double width = 10; width < metrics.horizontalAdvance(text); width += 7) {
        const QString cut = elideGraphemes(text, metrics, width);
        ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
        const QString kept = cut.chopped(1);
        EXPECT_TRUE(text.startsWith(kept));
        // The kept length must be a character boundary of the full text. Keeping "Cafe" without
        // its combining accent would still be a prefix but fails here.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(kept.size());
        EXPECT_TRUE(finder.isAtBoundary()) << kept.toStdString();
    }
}
