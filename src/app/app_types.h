#pragma once

#include "library/lecture.h"
#include "library/processing_services.h"

#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace qs {

// Where a recording stands. Equal when the case is the same and, for a
// countdown, the number shown.
struct RecordingPhase {
    enum class Kind { countdown, idle, starting, recording, paused, saving };

    Kind kind = Kind::idle;
    int count = 0; // the countdown's number (3, 2 or 1)

    static RecordingPhase countdown(int number) { return {Kind::countdown, number}; }
    static RecordingPhase idle() { return {Kind::idle, 0}; }
    static RecordingPhase starting() { return {Kind::starting, 0}; }
    static RecordingPhase recording() { return {Kind::recording, 0}; }
    static RecordingPhase paused() { return {Kind::paused, 0}; }
    static RecordingPhase saving() { return {Kind::saving, 0}; }

    bool is(Kind k) const { return kind == k; }
    bool operator==(const RecordingPhase &other) const
    {
        return kind == other.kind && (kind != Kind::countdown || count == other.count);
    }
};
QString describe(const RecordingPhase &phase); // "idle", "countdown 3", …

enum class SidebarItem { library, notes, reels, settings };
inline constexpr std::array<SidebarItem, 4> allSidebarItems{SidebarItem::library, SidebarItem::notes,
                                                            SidebarItem::reels, SidebarItem::settings};
QString rawValue(SidebarItem item);
template <>
std::optional<SidebarItem> fromRaw<SidebarItem>(const QString &raw);

enum class DetailTab { notes, reels, video };
inline constexpr std::array<DetailTab, 3> allDetailTabs{DetailTab::notes, DetailTab::reels, DetailTab::video};
QString rawValue(DetailTab tab);
template <>
std::optional<DetailTab> fromRaw<DetailTab>(const QString &raw);

enum class SettingsTab { general, recording, captions, account, ai, transcription, about };
inline constexpr std::array<SettingsTab, 7> allSettingsTabs{
    SettingsTab::general, SettingsTab::recording,     SettingsTab::captions, SettingsTab::account,
    SettingsTab::ai,      SettingsTab::transcription, SettingsTab::about};
QString rawValue(SettingsTab tab);
template <>
std::optional<SettingsTab> fromRaw<SettingsTab>(const QString &raw);

// The speech model of new transcripts.
enum class WhisperModel { small, largeV3 };
inline constexpr std::array<WhisperModel, 2> allWhisperModels{WhisperModel::small, WhisperModel::largeV3};
QString rawValue(WhisperModel model);
template <>
std::optional<WhisperModel> fromRaw<WhisperModel>(const QString &raw);
// The variant handed to the transcription service.
QString repositoryName(WhisperModel model);

// The look of a toast; the toast component shows it.
enum class ToastKind { info, success, error };
QString rawValue(ToastKind kind);

// A toast at the bottom of the main window. Equal only by identifier, so the
// same text shown twice is two toasts.
struct ToastMessage {
    QUuid id;
    QString text;
    ToastKind kind = ToastKind::info;

    ToastMessage(QString text, ToastKind kind);
    bool operator==(const ToastMessage &other) const { return id == other.id; }
};

// The one processing job of a lecture.
struct TranscriptionJob {
    enum class Kind { transcript, english, notes, reels };

    struct State {
        enum class Case { waiting, running, failed };
        Case which = Case::waiting;
        TranscriptionStage stage; // running
        QString message;          // failed: the error's user-facing text

        static State waiting() { return {Case::waiting, {}, {}}; }
        static State running(TranscriptionStage stage) { return {Case::running, stage, {}}; }
        static State failed(QString message) { return {Case::failed, {}, std::move(message)}; }

        bool operator==(const State &other) const
        {
            if (which != other.which)
                return false;
            if (which == Case::running)
                return stage == other.stage;
            if (which == Case::failed)
                return message == other.message;
            return true;
        }
    };

    Kind kind = Kind::transcript;
    State state;

    bool isActive() const { return state.which != State::Case::failed; }
    bool operator==(const TranscriptionJob &) const = default;
};
QString rawValue(TranscriptionJob::Kind kind);

// The running export.
struct ExportJob {
    QUuid lectureID;
    QString label;
    double progress = 0;
    bool operator==(const ExportJob &) const = default;
};

// What the teacher asked to delete. lecture is always the class; item is the
// section or reel for those cases and null otherwise.
struct DeleteRequest {
    enum class Kind { lecture, notes, section, reel };

    Kind kind = Kind::lecture;
    QUuid lecture;
    QUuid item;

    static DeleteRequest ofLecture(const QUuid &lecture) { return {Kind::lecture, lecture, {}}; }
    static DeleteRequest ofNotes(const QUuid &lecture) { return {Kind::notes, lecture, {}}; }
    static DeleteRequest ofSection(const QUuid &section, const QUuid &lecture) { return {Kind::section, lecture, section}; }
    static DeleteRequest ofReel(const QUuid &reel, const QUuid &lecture) { return {Kind::reel, lecture, reel}; }

    bool operator==(const DeleteRequest &) const = default;
};

// The state of the sign-in form.
struct SignInState {
    enum class Kind { idle, working, sent, failed };

    Kind kind = Kind::idle;
    QString text; // sent: the e-mail address; failed: the message

    static SignInState idle() { return {Kind::idle, {}}; }
    static SignInState working() { return {Kind::working, {}}; }
    static SignInState sent(QString email) { return {Kind::sent, std::move(email)}; }
    static SignInState failed(QString message) { return {Kind::failed, std::move(message)}; }

    bool operator==(const SignInState &other) const
    {
        return kind == other.kind && ((kind != Kind::sent && kind != Kind::failed) || text == other.text);
    }
};

// Error and edge states the debug menu makes appear.
enum class SimulatedState { permissionMissing, recordingFailed, diskAlmostFull, offline, noWritingDetected };
inline constexpr std::array<SimulatedState, 5> allSimulatedStates{
    SimulatedState::permissionMissing, SimulatedState::recordingFailed, SimulatedState::diskAlmostFull,
    SimulatedState::offline, SimulatedState::noWritingDetected};
QString rawValue(SimulatedState state);
template <>
std::optional<SimulatedState> fromRaw<SimulatedState>(const QString &raw);
QString menuTitle(SimulatedState state);

} // namespace qs
