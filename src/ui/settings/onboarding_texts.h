/*
 * Keeps the onboarding's wording in one place as static members, so the view and its steps refer
 * to a name and need no object to read a text. The members are inline, which gives all source
 * files that include the header one shared definition. The sample reel reads its words again on
 * each tick, while the view's button titles and the welcome paragraph are read as the widgets are
 * built.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace qs {

// The onboarding's texts.
struct OnboardingTexts {
    static inline const QString next = QStringLiteral("Continue");
    static inline const QString finish = QStringLiteral("Start teaching");
    static inline const QString back = QStringLiteral("Back");
    // Both markers must survive a rewording, since QString::arg fills them by number: with 2 and 3
    // the text reads "Step 2 of 3".
    static inline const QString stepOf = QStringLiteral("Step %1 of %2");

    // Welcome.
    static inline const QString welcome = QStringLiteral(
        "Record a class on your computer. Quillstead turns it into study notes and short reels, with captions in "
        "Hinglish, हिंदी or English.");
    static inline const QString privacy =
        QStringLiteral("Your videos stay on your computer. No telemetry. You sign in with just your email.");
    static inline const QString reelDuration = QStringLiteral("0:38");
    static inline const QString reelTitle = QStringLiteral("Why base case?");
    static inline const QString reelLabel = QStringLiteral("Sample reel with Hinglish captions");
    // Order and length matter here: WelcomeStep starts at index 4, "recursion", and wraps at the
    // list's size. A word put in before it would move the start to "bina".
    static inline const QStringList reelWords{"Base", "case", "ke", "bina", "recursion", "kabhi", "rukega", "nahi"};

    // Permissions.
    static inline const QString permissionsTitle = QStringLiteral("Three permissions, then you're ready");
    static inline const QString permissionsIntro = QStringLiteral(
        "Quillstead checks each one on this computer: an X11 session for the screen, a sound input for the "
        "microphone and the X input extension for your pen. You can change them any time in Settings.");
    static inline const QString relaunchNote = QStringLiteral(
        "After allowing Screen Recording or Input Monitoring, your system may ask you to quit and reopen Quillstead.");

    // Setup.
    static inline const QString setupTitle = QStringLiteral("Your setup");
    static inline const QString setupIntro =
        QStringLiteral("Three quick choices. All of them can be changed later in Settings.");
    static inline const QString captionScript = QStringLiteral("Caption script");
    static inline const QString captionScriptDetail =
        QStringLiteral("How captions and .srt files are written. Technical words stay in English.");
    static inline const QString saveTo = QStringLiteral("Save classes to");
    static inline const QString saveToDetail = QStringLiteral("One folder per class: video, notes, reels and captions.");
    static inline const QString shortcut = QStringLiteral("Record shortcut");
    static inline const QString shortcutDetail = QStringLiteral("Start and stop from any app, even mid-sentence.");
};

} // namespace qs
