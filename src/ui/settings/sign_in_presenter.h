#pragma once

#include "app/app_types.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace qs {

// The texts of the sign-in screen, its form and the launch introduction.
struct SignInTexts {
    static inline const QString title = QStringLiteral("Sign in to Quillstead");
    static inline const QString detail = QStringLiteral("We email you a link, so there's no password to remember.");
    static inline const QString nameLabel = QStringLiteral("Your name");
    static inline const QString namePlaceholder = QStringLiteral("Priya Sharma");
    static inline const QString emailLabel = QStringLiteral("Email address");
    static inline const QString emailPlaceholder = QStringLiteral("priya@school.edu");
    static inline const QString send = QStringLiteral("Email me a sign-in link");
    static inline const QString working = QStringLiteral("Working…");
    static inline const QString sentTitle = QStringLiteral("Check your email");
    static inline const QString sentDetailBefore = QStringLiteral("We sent a link to ");
    static inline const QString openWithin = QStringLiteral("Open it on this computer within 15 minutes.");
    static inline const QString clickOpen = QStringLiteral("Click Open Quillstead on the page that appears.");
    static inline const QString lookInSpam = QStringLiteral("Nothing there? Look in your spam folder.");
    static inline const QString differentEmail = QStringLiteral("Use a different email");
    static inline const QString screenPrivacy =
        QStringLiteral("Your videos and audio stay on your computer. For AI notes, only the transcript text is sent.");
    static inline const QString productName = QStringLiteral("Quillstead");
    static inline const QString introLine = QStringLiteral(
        "Record a class on your computer and turn it into study notes, short reels and captions.");
    static inline const QString continueAction = QStringLiteral("Continue");
    static inline const QString showcaseLine = QStringLiteral(
        "One recording becomes study notes, short reels and captions in Hinglish, हिंदी or English.");
    static inline const QString showcaseSpokenTail =
        QStringLiteral("One recording becomes study notes, short reels and captions.");
    static inline const QString captionFirst = QStringLiteral("base case ke bina");
    static inline const QString captionSecond = QStringLiteral("rukega nahi");
};

// What the sign-in form shows for a sign-in state.
struct SignInFormView {
    enum class Body { entry, sent };
    Body body = Body::entry;
    bool spinner = false;
    QString sendTitle;
    bool sendEnabled = true;
    std::optional<QString> failure;
    QString sentDetail; // sent only

    bool operator==(const SignInFormView &) const = default;
};
SignInFormView signInForm(const SignInState &state);

// The one child of the sign-in gate.
enum class GateChild { intro, screen };
GateChild gateChild(bool introShown, const SignInState &state);

// The launch introduction's entrance: each stage after the one before it, then
// the end.
struct IntroStage {
    int step;
    int delayMs;
};
inline constexpr IntroStage kIntroStages[] = {{1, 120}, {2, 380}, {3, 300}};
inline constexpr int kIntroEndDelayMs = 1900;

// How a block of the introduction stands at its entrance progress (0 before
// its stage, 1 once in): the brand mark grows from 0.82, the texts rise by 10
// points; with reduce motion on, each only fades.
enum class IntroBlock { mark, title, line };
struct IntroBlockLook {
    double opacity = 0;
    double scale = 1;
    double slide = 0; // points below its place

    bool operator==(const IntroBlockLook &) const = default;
};
IntroBlockLook introBlockLook(IntroBlock block, double progress, bool reduceMotion);

// The sizes of the showcase illustration in an area of W × H points.
struct ShowcaseGeometry {
    double boardWidth = 0;    // min(0.76 W, 1.15 H, 620)
    double reelWidth = 0;     // 0.3 × board width
    double reelHeight = 0;    // reel width × 16 / 9
    double captionPoints = 0; // max(0.075 × reel width, 10)
    double boardTrailing = 0; // room right of the board card: 0.9 × reel width
    double boardBelow = 0;    // room below the board card: 0.55 × reel width
    double captionLift = 0;   // caption above the reel's bottom: 0.04 × reel width

    bool operator==(const ShowcaseGeometry &) const = default;
};
ShowcaseGeometry showcaseGeometry(const QSizeF &area);

} // namespace qs
