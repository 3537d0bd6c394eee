/*
 * Checks the shared animations against their formulas, then the reduce-motion switch and a few
 * metric constants. Motion hands out references to shared objects, which is why addresses are
 * compared. Animation::value() takes seconds while an easing curve takes progress from 0 to 1, and
 * duration() links the two.
 */
#include "design/metrics.h"
#include "design/motion.h"
#include "design/reduce_motion.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;

TEST(Motion, LayoutPicksTheSharedFadeUnderReduceMotion)
{
    EXPECT_EQ(&Motion::layout(true), &Motion::fade());
    EXPECT_EQ(&Motion::layout(true), &Motion::layout(true));
    EXPECT_EQ(&Motion::layout(false), &Motion::spring());
    EXPECT_EQ(Motion::fade().kind(), Animation::Kind::EaseInOut);
    EXPECT_DOUBLE_EQ(Motion::fade().duration(), 0.2);
    EXPECT_EQ(Motion::fade().durationMs(), 200);
    EXPECT_DOUBLE_EQ(Motion::spring().response(), 0.3);
    EXPECT_DOUBLE_EQ(Motion::hover().response(), 0.15);
    for (const Animation *a : {&Motion::spring(), &Motion::hover()}) {
        EXPECT_EQ(a->kind(), Animation::Kind::Spring);
        EXPECT_DOUBLE_EQ(a->dampingFraction(), 0.8);
        EXPECT_DOUBLE_EQ(a->blendDuration(), 0);
    }
}

TEST(Motion, DampedSpringOvershootsOnceAndSettles)
{
    const Animation &spring = Motion::spring();
    // Settling time of ζ = 0.8, response 0.3 s: ln(1/(0.001·0.6)) / (0.8·2π/0.3).
    EXPECT_NEAR(spring.duration(), 0.4428, 1e-3);
    // Settling time grows in proportion to the response, and hover's 0.15 is half of 0.3.
    EXPECT_NEAR(Motion::hover().duration(), spring.duration() / 2, 1e-9);
    EXPECT_EQ(spring.value(0), 0);
    // The peak of an underdamped spring comes at π/ωd with overshoot e^(-ζπ/sqrt(1-ζ²)).
    const double omegaD = 2 * M_PI / 0.3 * 0.6;
    // ωd is 4π here, so the peak comes at 0.25 s, with an overshoot of about 0.015.
    const double peakTime = M_PI / omegaD;
    EXPECT_NEAR(spring.value(peakTime), 1 + std::exp(-0.8 * M_PI / 0.6), 1e-9);
    EXPECT_LT(std::abs(1 - spring.value(spring.duration())), 0.001 + 1e-9);
    EXPECT_LT(spring.value(0.02), 0.2); // starts from rest
}

TEST(Motion, EasingCurvesFollowTheirAnalyticShapes)
{
    const Animation &spring = Motion::spring();
    const QEasingCurve &curve = spring.easingCurve();
    for (int i = 0; i <= 40; ++i) {
        const double p = i / 40.0;
        SCOPED_TRACE(p);
        // The curve has to end on exactly 1, whereas the spring is still up to 0.001 away at its
        // duration, so the last sample does not come from value().
        const double expected = i == 40 ? 1.0 : spring.value(p * spring.duration());
        EXPECT_NEAR(curve.valueForProgress(p), expected, 2e-3);
    }
    const QEasingCurve &fade = Motion::fade().easingCurve();
    EXPECT_NEAR(fade.valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_LT(fade.valueForProgress(0.1), 0.05); // slow in
    EXPECT_GT(fade.valueForProgress(0.9), 0.95); // slow out
    EXPECT_NEAR(fade.valueForProgress(1), 1, 1e-9);

    QVariantAnimation animation;
    // Curve and duration belong together: with another duration the same curve would play the
    // spring at the wrong speed.
    spring.applyTo(animation);
    EXPECT_EQ(animation.duration(), spring.durationMs());
    EXPECT_NEAR(animation.easingCurve().valueForProgress(0.25), curve.valueForProgress(0.25), 1e-9);
}

TEST(Motion, CriticalAndOverdampedSpringsDoNotOvershoot)
{
    for (double zeta : {1.0, 2.0}) {
        SCOPED_TRACE(zeta);
        const Animation spring = Animation::spring(0.3, zeta);
        double previous = 0;
        for (int i = 1; i <= 50; ++i) {
            // Samples 50 equal steps; the values may not fall back or pass 1.
            const double v = spring.value(spring.duration() * i / 50);
            EXPECT_GE(v, previous);
            EXPECT_LE(v, 1.0);
            previous = v;
        }
        // previous now holds the value at the full duration, which has to be within 0.001 of the
        // target.
        EXPECT_GT(previous, 0.999 - 1e-9);
    }
}

TEST(ReduceMotion, ProcessSwitchWinsOverTheDesktop)
{
    setReduceMotionOverride(true);
    EXPECT_TRUE(reduceMotion());
    setReduceMotionOverride(false);
    EXPECT_FALSE(reduceMotion());
    // The override belongs to the process, so it is cleared at the end; later tests would
    // otherwise see it. Without it the desktop's answer counts, and a desktop that gives none
    // means false.
    setReduceMotionOverride(std::nullopt);
    EXPECT_EQ(reduceMotion(), desktopReduceMotion().value_or(false));
}

TEST(Metrics, ShadowAndPillConstants)
{
    using namespace qs::metrics;
    EXPECT_EQ(HardShadow::offset, 4);
    EXPECT_EQ(HardShadow::hoverLift, 2);
    EXPECT_EQ(Radius::pill, 999);
    EXPECT_EQ(Size::onboardingWindow, QSizeF(720, 520));
}
