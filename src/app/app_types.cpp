/*
 * Turns the app's enum cases into strings and, for the types that have a fromRaw, back again. A
 * rawValue switch is the one place where a type's strings are written: fromRaw passes the type's
 * list of cases to fromList, which compares the rawValue of each with the input. A new case of
 * such a type therefore needs both a string in the switch and a place in the list. No state is
 * kept between calls.
 */
#include "app/app_types.h"

namespace qs {
namespace {

// Linear search that returns the first case whose rawValue equals raw. The comparison is exact and
// case-sensitive, so "largev3" does not find WhisperModel::largeV3. A case left out of the list
// could be written by rawValue but not read back.
template <typename E, std::size_t N>
std::optional<E> fromList(const std::array<E, N> &all, const QString &raw)
{
    for (const E value : all)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

} // namespace

// Only a countdown shows its count: countdown(2) gives "countdown 2", while the other kinds ignore
// the field.
QString describe(const RecordingPhase &phase)
{
    switch (phase.kind) {
    case RecordingPhase::Kind::countdown: return QStringLiteral("countdown %1").arg(phase.count);
    case RecordingPhase::Kind::idle: return QStringLiteral("idle");
    case RecordingPhase::Kind::starting: return QStringLiteral("starting");
    case RecordingPhase::Kind::recording: return QStringLiteral("recording");
    case RecordingPhase::Kind::paused: return QStringLiteral("paused");
    case RecordingPhase::Kind::saving: return QStringLiteral("saving");
    }
    // Reached only when kind holds a value outside the enumerators. Without a default label, a
    // compiler that checks switches can point out a case added without its string.
    return {};
}

QString rawValue(SidebarItem item)
{
    switch (item) {
    case SidebarItem::library: return QStringLiteral("library");
    case SidebarItem::notes: return QStringLiteral("notes");
    case SidebarItem::reels: return QStringLiteral("reels");
    case SidebarItem::settings: return QStringLiteral("settings");
    }
    return {};
}

template <>
std::optional<SidebarItem> fromRaw<SidebarItem>(const QString &raw)
{
    return fromList(allSidebarItems, raw);
}

// "notes" and "reels" are also SidebarItem strings, so the template argument of fromRaw decides
// which type comes back; "video" is found as a DetailTab but gives nullopt as a SidebarItem.
QString rawValue(DetailTab tab)
{
    switch (tab) {
    case DetailTab::notes: return QStringLiteral("notes");
    case DetailTab::reels: return QStringLiteral("reels");
    case DetailTab::video: return QStringLiteral("video");
    }
    return {};
}

template <>
std::optional<DetailTab> fromRaw<DetailTab>(const QString &raw)
{
    return fromList(allDetailTabs, raw);
}

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("general");
    case SettingsTab::recording: return QStringLiteral("recording");
    case SettingsTab::captions: return QStringLiteral("captions");
    case SettingsTab::account: return QStringLiteral("account");
    case SettingsTab::ai: return QStringLiteral("ai");
    case SettingsTab::transcription: return QStringLiteral("transcription");
    case SettingsTab::about: return QStringLiteral("about");
    }
    return {};
}

template <>
std::optional<SettingsTab> fromRaw<SettingsTab>(const QString &raw)
{
    // For "ai" the search passes general, recording, captions and account, then returns the fifth
    // entry.
    return fromList(allSettingsTabs, raw);
}

QString rawValue(WhisperModel model)
{
    switch (model) {
    case WhisperModel::small: return QStringLiteral("small");
    case WhisperModel::largeV3: return QStringLiteral("largeV3");
    }
    return {};
}

template <>
std::optional<WhisperModel> fromRaw<WhisperModel>(const QString &raw)
{
    return fromList(allWhisperModels, raw);
}

// Separate from rawValue, so fromRaw does not accept these longer names.
QString repositoryName(WhisperModel model)
{
    switch (model) {
    case WhisperModel::small: return QStringLiteral("openai_whisper-small");
    case WhisperModel::largeV3: return QStringLiteral("openai_whisper-large-v3-v20240930_626MB");
    }
    return {};
}

QString rawValue(ToastKind kind)
{
    switch (kind) {
    case ToastKind::info: return QStringLiteral("info");
    case ToastKind::success: return QStringLiteral("success");
    case ToastKind::error: return QStringLiteral("error");
    }
    return {};
}

// In the initializers the name inside the parentheses is the parameter and the one outside is the
// member. The new identifier on each construction is what keeps two toasts with the same text
// unequal.
ToastMessage::ToastMessage(QString text, ToastKind kind)
    : id(QUuid::createUuid()), text(std::move(text)), kind(kind)
{
}

QString rawValue(TranscriptionJob::Kind kind)
{
    switch (kind) {
    case TranscriptionJob::Kind::transcript: return QStringLiteral("transcript");
    case TranscriptionJob::Kind::english: return QStringLiteral("english");
    case TranscriptionJob::Kind::notes: return QStringLiteral("notes");
    case TranscriptionJob::Kind::reels: return QStringLiteral("reels");
    }
    return {};
}

QString rawValue(SimulatedState state)
{
    switch (state) {
    case SimulatedState::permissionMissing: return QStringLiteral("permissionMissing");
    case SimulatedState::recordingFailed: return QStringLiteral("recordingFailed");
    case SimulatedState::diskAlmostFull: return QStringLiteral("diskAlmostFull");
    case SimulatedState::offline: return QStringLiteral("offline");
    case SimulatedState::noWritingDetected: return QStringLiteral("noWritingDetected");
    }
    return {};
}

template <>
std::optional<SimulatedState> fromRaw<SimulatedState>(const QString &raw)
{
    return fromList(allSimulatedStates, raw);
}

// Display text only: rewording a title leaves the strings that fromRaw accepts unchanged.
QString menuTitle(SimulatedState state)
{
    switch (state) {
    case SimulatedState::permissionMissing: return QStringLiteral("No screen recording permission");
    case SimulatedState::recordingFailed: return QStringLiteral("Recording failed");
    case SimulatedState::diskAlmostFull: return QStringLiteral("Disk almost full");
    case SimulatedState::offline: return QStringLiteral("Offline");
    case SimulatedState::noWritingDetected: return QStringLiteral("No writing detected");
    }
    return {};
}

} // namespace qs
