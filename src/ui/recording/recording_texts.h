/*
 * Holds the fixed English strings of the recording interface in one place, as constants that need
 * no instance. Some are whole texts and others are fragments that callers join with a time, name
 * or shortcut, so leading and trailing spaces and punctuation are part of the value. Being inline,
 * they can be defined in this header and still exist once in the program.
 */
#pragma once

#include <QString>

namespace qs {

// The texts of the menu-bar panel, the pickers and the recording overlays.
struct RecordingTexts {
    // Status chip.
    static inline const QString ready = QStringLiteral("Ready");
    // The trailing space separates this from whatever is appended to it.
    static inline const QString startingIn = QStringLiteral("Starting in ");
    static inline const QString starting = QStringLiteral("Starting…");
    static inline const QString recording = QStringLiteral("Recording");
    static inline const QString paused = QStringLiteral("Paused");
    static inline const QString saving = QStringLiteral("Saving…");

    // Permission card.
    static inline const QString screenOffTitle = QStringLiteral("Screen Recording is off");
    static inline const QString screenOffMessage =
        QStringLiteral("Turn on Quillstead in Settings to record your board.");
    static inline const QString allow = QStringLiteral("Allow");
    static inline const QString openSettings = QStringLiteral("Open Settings");

    // Record block.
    static inline const QString savingClass = QStringLiteral("Saving your class…");
    static inline const QString signInToRecord = QStringLiteral("Sign in to record");
    static inline const QString startRecording = QStringLiteral("Start recording");
    // The HUD has one button for both actions: it shows this label unless the phase is paused, and
    // the next one when it is.
    static inline const QString pause = QStringLiteral("Pause");
    static inline const QString resume = QStringLiteral("Resume");

    // Fields and footer.
    static inline const QString recordField = QStringLiteral("Record");
    static inline const QString microphoneField = QStringLiteral("Microphone");
    static inline const QString titleField = QStringLiteral("Lecture title (optional)");
    static inline const QString titlePlaceholder = QStringLiteral("e.g. Recursion: notes for tomorrow");
    static inline const QString openLibrary = QStringLiteral("Open library");
    static inline const QString settings = QStringLiteral("Settings");

    // Pickers.
    static inline const QString noScreen = QStringLiteral("No screen found");
    // Detail line of a source row without a source, shown beneath noScreen.
    static inline const QString allowScreenFirst = QStringLiteral("Allow Screen Recording first");
    static inline const QString sourceLabel = QStringLiteral("Recording source: ");
    // Lower case because it ends a sentence: joined to sourceLabel it reads "Recording source:
    // none".
    static inline const QString noSource = QStringLiteral("none");
    static inline const QString noMicrophone = QStringLiteral("No microphone");

    // HUD.
    static inline const QString pausedAt = QStringLiteral("Paused at ");
    // Joined with the formatted time for assistive technology; the comma and space separate the
    // two parts.
    static inline const QString recordingAt = QStringLiteral("Recording, ");
    static inline const QString penWriting = QStringLiteral("Pen is writing");
    static inline const QString penIdle = QStringLiteral("Pen is idle");
    // Accessible name of the stop button. The tooltip is a separate text, built from stopTip,
    // because it also names the shortcut.
    static inline const QString stopRecording = QStringLiteral("Stop recording");
    // Left open on purpose: the HUD presenter appends the shortcut and the closing bracket, so
    // adding one here would double it.
    static inline const QString stopTip = QStringLiteral("Stop (");

    // Countdown.
    static inline const QString startsIn = QStringLiteral("Recording starts in ");
    // Starts with a full stop, so it continues a sentence and can't stand alone.
    static inline const QString escapeHint = QStringLiteral(". Press Escape to cancel.");
    static inline const QString press = QStringLiteral("Press");
    static inline const QString esc = QStringLiteral("esc");
    static inline const QString toCancel = QStringLiteral("to cancel");

    // Webcam.
    static inline const QString webcamFailed =
        QStringLiteral("The webcam couldn't be started, so this class has no webcam bubble.");
};

} // namespace qs
