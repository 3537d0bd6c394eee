/*
 * Holds the fixed wording of the settings window as constants grouped into three structs, which
 * are used as namespaces and need no object. Being static inline, each string is defined here once
 * for the whole program, and QStringLiteral lays out its data at compile time. The strings do not
 * pass through a translation call. Several describe behaviour, sizes or limits in plain words, so
 * nothing in the compiler links them to the code they describe: a change on one side needs a
 * matching change on the other.
 */
#pragma once

#include <QString>

namespace qs {


// The settings window and its tab bar.
struct SettingsWindowTexts {
    // SettingsView shows this as its heading only when embedded in the main window.
    static inline const QString title = QStringLiteral("Settings");
    static inline const QString general = QStringLiteral("General");
    static inline const QString recording = QStringLiteral("Recording");
    static inline const QString captions = QStringLiteral("Captions");
    static inline const QString account = QStringLiteral("Account");
    static inline const QString ai = QStringLiteral("AI");
    static inline const QString transcription = QStringLiteral("Transcription");
    static inline const QString about = QStringLiteral("About");
};

// The general, recording, caption and AI panes.
struct SettingsPaneTexts {
    // General.
    static inline const QString files = QStringLiteral("Files");
    static inline const QString outputFolder = QStringLiteral("Output folder");
    // Promises a folder layout and the kinds of file found in it, so it has to change together
    // with the output it describes.
    static inline const QString outputFolderDetail =
        QStringLiteral("Each class gets its own folder with the video, notes, reels and captions.");
    static inline const QString app = QStringLiteral("App");
    static inline const QString launchAtLogin = QStringLiteral("Launch at login");
    static inline const QString launchAtLoginDetail = QStringLiteral("Keeps the menu bar recorder one click away.");
    // Adding and removing the login entry each have their own message, so the user can tell which
    // of the two did not take effect.
    static inline const QString launchOnFailed =
        QStringLiteral("Couldn't add Quillstead to the programs that start at login.");
    static inline const QString launchOffFailed =
        QStringLiteral("Couldn't remove Quillstead from the programs that start at login.");
    static inline const QString textSize = QStringLiteral("Text size");
    static inline const QString smallA = QStringLiteral("A");
    // The list names basic notes on purpose: AI notes send the transcript, as aiPrivacy says. Keep
    // this text, aiPrivacy, transcriptionPrivacy and aboutPrivacy in agreement when what leaves
    // the computer changes. The two literals are joined by the compiler, so the space that ends
    // the first one is what separates "reels" from "and".
    static inline const QString generalPrivacy =
        QStringLiteral("Everything happens on your computer. Quillstead has no telemetry. Recording, captions, reels "
                       "and basic notes never leave your computer.");
    // Recording.
    static inline const QString startAndStop = QStringLiteral("Start and stop");
    static inline const QString recordShortcut = QStringLiteral("Record shortcut");
    static inline const QString recordShortcutDetail = QStringLiteral("Starts and stops recording from any app.");
    static inline const QString countdown = QStringLiteral("3-2-1 countdown");
    static inline const QString countdownDetail = QStringLiteral("Gives you a moment to get your pen ready.");
    static inline const QString sources = QStringLiteral("Sources");
    static inline const QString defaultDisplay = QStringLiteral("Default display");
    static inline const QString noScreen = QStringLiteral("No screen found");
    static inline const QString microphone = QStringLiteral("Microphone");
    static inline const QString noMicrophone = QStringLiteral("No microphone");
    static inline const QString webcam = QStringLiteral("Webcam");
    // States a limit as well as a feature: the bubble is promised for whole-display recordings
    // only.
    static inline const QString webcamDetail =
        QStringLiteral("Adds a small round webcam bubble when you record a whole display.");
    static inline const QString smartEdit = QStringLiteral("Smart edit");
    static inline const QString speedUp = QStringLiteral("Speed up silent writing");
    // The 8 seconds are part of the sentence, not filled in from a constant, so a different
    // threshold needs a new text.
    static inline const QString speedUpDetail = QStringLiteral("When you write for more than 8 seconds without speaking.");
    // Captions.
    static inline const QString script = QStringLiteral("Script");
    static inline const QString defaultScript = QStringLiteral("Default caption script");
    static inline const QString defaultScriptDetail =
        QStringLiteral("English technical words like recursion and array stay in English letters in every script.");
    static inline const QString style = QStringLiteral("Style");
    static inline const QString preview = QStringLiteral("Caption style preview");
    static inline const QString captionSize = QStringLiteral("Caption size");
    static inline const QString burnIn = QStringLiteral("Burn captions into the full video");
    // Describes the off state of the switch; the on state is told by the burnIn label itself.
    static inline const QString burnInDetail = QStringLiteral("Off: you get a separate .srt file only.");
    // AI.
    static inline const QString basicNotes = QStringLiteral("Use basic notes only");
    static inline const QString basicNotesDetail =
        QStringLiteral("Notes are made on your computer from what you said and wrote.");
    // Draws the line between what is sent and what is not: transcript text goes out for AI notes,
    // while audio and video do not.
    static inline const QString aiPrivacy = QStringLiteral(
        "For AI notes, only the transcript text of a lecture is sent, never your video or audio. Everything else "
        "works offline.");
};

// The transcription and about panes.
struct TranscriptionAboutTexts {
    static inline const QString whisperModel = QStringLiteral("Whisper model");
    static inline const QString whisperIntro = QStringLiteral(
        "Transcription runs on your computer. Bigger models understand Hinglish better but take longer.");
    // The last sentence tells the user about an exception to the model choice: English captions
    // use Small even when the other card is selected.
    static inline const QString transcriptionPrivacy =
        QStringLiteral("Your audio never leaves this computer. Models are downloaded once and work offline. English "
                       "captions always use the Small model.");
    static inline const QString smallTitle = QStringLiteral("Small");
    // The sizes are fixed text, not measured from a file, so replacing a model with one of another
    // size means editing them by hand.
    static inline const QString smallSize = QStringLiteral("480 MB");
    static inline const QString smallSpeed = QStringLiteral("Faster");
    // Speed and accuracy are each drawn on one line of a ModelCard and cut with an ellipsis when
    // too wide, so short wording matters here.
    static inline const QString smallAccuracy = QStringLiteral("Weak on Hindi in our test clips");
    static inline const QString largeTitle = QStringLiteral("Large v3 turbo");
    static inline const QString largeSize = QStringLiteral("610 MB");
    static inline const QString largeSpeed = QStringLiteral("Slower");
    static inline const QString largeAccuracy = QStringLiteral("Better with Hinglish");
    // The chip on a ModelCard is measured from this text, so a longer word makes the chip wider
    // and moves its left edge inwards.
    static inline const QString recommended = QStringLiteral("Recommended");
    // Both suffixes carry their own leading separator and are meant to follow other text directly.
    // After "480 MB" they give "480 MB, downloaded" and "480 MB download"; adding another space
    // when joining them would double it.
    static inline const QString downloadedSuffix = QStringLiteral(", downloaded");
    static inline const QString downloadSuffix = QStringLiteral(" download");

    static inline const QString productName = QStringLiteral("Quillstead");
    // Takes two values through QString::arg, the version and then the build in brackets. With the
    // fallback values below it reads "Version 0.1.0 (1)".
    static inline const QString version = QStringLiteral("Version %1 (%2)");
    static inline const QString fallbackVersion = QStringLiteral("0.1.0");
    static inline const QString fallbackBuild = QStringLiteral("1");
    static inline const QString checkForUpdates = QStringLiteral("Check for updates");
    static inline const QString licences = QStringLiteral("Licences");
    static inline const QString viewLicence = QStringLiteral("View licence");
    static inline const QString ofl = QStringLiteral("SIL Open Font License 1.1");
    static inline const QString bricolage = QStringLiteral("Bricolage Grotesque");
    static inline const QString inter = QStringLiteral("Inter");
    static inline const QString devanagari = QStringLiteral("Noto Sans Devanagari");
    static inline const QString aboutPrivacy =
        QStringLiteral("No telemetry and no tracking. Recording, transcription and reels stay on your computer. Only "
                       "the transcript text is sent when you use AI notes.");
};

} // namespace qs
