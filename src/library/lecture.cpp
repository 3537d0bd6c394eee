/*
 * Gives the lecture model's enums their raw values and display texts, and builds, compares and
 * queries its records. For the text enums, fromRaw searches a list of values by calling rawValue
 * on each, so every name is spelled in one place only; processing steps use plain numbers instead.
 * Statuses and transcript tokens carry a kind that decides which of their fields count, both when
 * they are made and when they are compared. Captions and transcripts fall back to Hinglish when
 * the wanted script is absent.
 */
#include "library/lecture.h"

#include <QDir>

namespace qs {
namespace {

// Tries the values in order and returns the first whose raw name is exactly equal, case included.
// An unknown name gives nullopt, so the caller has to choose what to do with it.
template <typename E, std::size_t N>
std::optional<E> findRaw(const std::array<E, N> &all, const QString &raw)
{
    for (E e : all)
        if (rawValue(e) == raw)
            return e;
    return std::nullopt;
}

// A value left out of these lists could still be written by rawValue, but fromRaw would not find
// it again.
constexpr std::array<NotesMode, 2> allNotesModes{NotesMode::ai, NotesMode::basic};
constexpr std::array<KeepDecision, 3> allKeepDecisions{KeepDecision::undecided, KeepDecision::kept,
                                                       KeepDecision::discarded};

} // namespace

int rawValue(ProcessingStep step) { return static_cast<int>(step); }

template <>
std::optional<ProcessingStep> fromRaw<ProcessingStep>(int raw)
{
    // The cast below checks nothing itself, so the range is tested first: -1 and 4 both give
    // nullopt. A step numbered above 3 needs this limit raised.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<ProcessingStep>(raw);
}

QString title(ProcessingStep step)
{
    // Without a default case, compilers can warn when a new step has no title. The empty text
    // after the switch is for a value that matches no case; the other switches here follow the
    // same pattern.
    switch (step) {
    case ProcessingStep::transcribing: return QStringLiteral("Listening to your class");
    case ProcessingStep::findingBoard: return QStringLiteral("Finding the board moments");
    case ProcessingStep::writingNotes: return QStringLiteral("Writing your notes");
    case ProcessingStep::cuttingReels: return QStringLiteral("Cutting your reels");
    }
    return {};
}

// These names are what fromRaw matches against. Renaming one makes text that holds the old name
// unreadable, so change the wording in message() instead.
QString rawValue(FailureReason reason)
{
    switch (reason) {
    case FailureReason::transcriptionFailed: return QStringLiteral("transcriptionFailed");
    case FailureReason::renderFailed: return QStringLiteral("renderFailed");
    case FailureReason::diskFull: return QStringLiteral("diskFull");
    case FailureReason::offline: return QStringLiteral("offline");
    }
    return {};
}

template <>
std::optional<FailureReason> fromRaw<FailureReason>(const QString &raw)
{
    return findRaw(allFailureReasons, raw);
}

// Sentences for the user, which can be reworded freely because no lookup here depends on them.
QString message(FailureReason reason)
{
    switch (reason) {
    case FailureReason::transcriptionFailed:
        return QStringLiteral("We couldn't hear enough speech to transcribe. Check the microphone and try again.");
    case FailureReason::renderFailed:
        return QStringLiteral("One reel couldn't be rendered. Nothing you recorded was lost.");
    case FailureReason::diskFull:
        return QStringLiteral("Your computer ran out of space while saving. Free some space and retry.");
    case FailureReason::offline:
        return QStringLiteral(
            "You were offline when AI notes started. Retry when you're back online, or make basic notes.");
    }
    return {};
}

QString rawValue(CaptionScript script)
{
    switch (script) {
    case CaptionScript::hinglish: return QStringLiteral("hinglish");
    case CaptionScript::hindi: return QStringLiteral("hindi");
    case CaptionScript::english: return QStringLiteral("english");
    }
    return {};
}

template <>
std::optional<CaptionScript> fromRaw<CaptionScript>(const QString &raw)
{
    return findRaw(allCaptionScripts, raw);
}

// The label shows Hindi in its own script, while spokenName() gives the same choice in Latin
// letters. Neither is a raw value, so fromRaw does not accept "Hinglish" with a capital.
QString toggleTitle(CaptionScript script)
{
    switch (script) {
    case CaptionScript::hinglish: return QStringLiteral("Hinglish");
    case CaptionScript::hindi: return QString::fromUtf8("हिंदी");
    case CaptionScript::english: return QStringLiteral("English");
    }
    return {};
}

QString spokenName(CaptionScript script)
{
    switch (script) {
    case CaptionScript::hinglish: return QStringLiteral("Hinglish");
    case CaptionScript::hindi: return QStringLiteral("Hindi");
    case CaptionScript::english: return QStringLiteral("English");
    }
    return {};
}

QString rawValue(BoardTopic topic)
{
    switch (topic) {
    case BoardTopic::recursion: return QStringLiteral("recursion");
    case BoardTopic::physics: return QStringLiteral("physics");
    case BoardTopic::sql: return QStringLiteral("sql");
    case BoardTopic::trigonometry: return QStringLiteral("trigonometry");
    case BoardTopic::complexity: return QStringLiteral("complexity");
    case BoardTopic::chemistry: return QStringLiteral("chemistry");
    // This value is written as the word "empty", not as an empty text.
    case BoardTopic::empty: return QStringLiteral("empty");
    }
    return {};
}

template <>
std::optional<BoardTopic> fromRaw<BoardTopic>(const QString &raw)
{
    return findRaw(allBoardTopics, raw);
}

QString rawValue(NotesMode mode)
{
    // Any value other than ai is written as "basic", so a third mode would need its own name here
    // as well as a place in allNotesModes.
    return mode == NotesMode::ai ? QStringLiteral("ai") : QStringLiteral("basic");
}

template <>
std::optional<NotesMode> fromRaw<NotesMode>(const QString &raw)
{
    return findRaw(allNotesModes, raw);
}

QString rawValue(KeepDecision decision)
{
    switch (decision) {
    case KeepDecision::undecided: return QStringLiteral("undecided");
    case KeepDecision::kept: return QStringLiteral("kept");
    case KeepDecision::discarded: return QStringLiteral("discarded");
    }
    return {};
}

template <>
std::optional<KeepDecision> fromRaw<KeepDecision>(const QString &raw)
{
    return findRaw(allKeepDecisions, raw);
}

// Sets only the fields that count for this kind; the others keep their defaults. Progress and
// minutes are stored as given, without a range check.
LectureStatus LectureStatus::processing(ProcessingStep step, double progress, int minutesLeft)
{
    LectureStatus s;
    s.kind = Kind::processing;
    s.step = step;
    s.progress = progress;
    s.minutesLeft = minutesLeft;
    return s;
}

// Keeps the step next to the reason, so the same reason at two different steps makes two unequal
// statuses.
LectureStatus LectureStatus::failed(ProcessingStep step, FailureReason reason)
{
    LectureStatus s;
    s.kind = Kind::failed;
    s.step = step;
    s.reason = reason;
    return s;
}

LectureStatus LectureStatus::ready()
{
    LectureStatus s;
    s.kind = Kind::ready;
    return s;
}

// Sets no kind and so relies on the default one of LectureStatus; changing that default would
// change what this returns.
LectureStatus LectureStatus::recorded() { return LectureStatus{}; }

bool LectureStatus::operator==(const LectureStatus &other) const
{
    if (kind != other.kind)
        return false;
    // Compares only the fields that belong to the kind. Two failed statuses with the same step and
    // reason are equal whatever their progress, and ready statuses are equal to each other.
    switch (kind) {
    case Kind::processing:
        // Progress is compared exactly, so even a tiny change makes the statuses differ.
        return step == other.step && progress == other.progress && minutesLeft == other.minutesLeft;
    case Kind::failed: return step == other.step && reason == other.reason;
    case Kind::ready:
    case Kind::recorded: return true;
    }
    return true;
}

QString Creator::displayName() const
{
    // A missing name and an empty one are treated alike; a name made only of spaces still counts
    // as a name.
    if (name && !name->isEmpty())
        return *name;
    return email;
}

// Parameters share the names of the fields: inside the parentheses of each initialiser the name
// means the parameter, which is moved from and should not be read afterwards.
Reel::Reel(QUuid id, QString title, double start, double duration, std::map<CaptionScript, QString> captions,
           int highlightedWord, KeepDecision decision, BoardTopic topic, double cropFocus)
    : id(id), title(std::move(title)), start(start), duration(duration), captions(std::move(captions)),
      highlightedWord(highlightedWord), decision(decision), topic(topic), cropFocus(cropFocus)
{
}

QStringList Reel::captionWords(CaptionScript script) const
{
    auto it = captions.find(script);
    // Only a missing entry falls back to Hinglish. A caption that is present but empty stays the
    // chosen one and gives no words.
    if (it == captions.end())
        it = captions.find(CaptionScript::hinglish);
    if (it == captions.end())
        return {};
    // Runs of spaces yield no empty words, so "a  b" gives two. Only the space character splits; a
    // line break stays inside its word.
    return it->second.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A word is placed by its start and end; its duration field is left at the default. A pause is the
// reverse, with a duration but no text or end set.
TranscriptToken TranscriptToken::word(int index, QString text, double start, double end, bool isFiller)
{
    TranscriptToken t;
    t.kind = Kind::word;
    t.index = index;
    t.text = std::move(text);
    t.start = start;
    t.end = end;
    t.isFiller = isFiller;
    return t;
}

TranscriptToken TranscriptToken::pause(int index, double start, double duration)
{
    TranscriptToken t;
    t.kind = Kind::pause;
    t.index = index;
    t.start = start;
    t.duration = duration;
    return t;
}

bool TranscriptToken::operator==(const TranscriptToken &other) const
{
    // Index and start matter for both kinds, so they are checked once before the kind decides the
    // rest.
    if (kind != other.kind || index != other.index || start != other.start)
        return false;
    if (kind == Kind::word)
        return text == other.text && end == other.end && isFiller == other.isFiller;
    // For a pause the text, end and filler fields are ignored. Times are compared exactly, as no
    // tolerance is applied.
    return duration == other.duration;
}

// Takes the larger values by value and moves them into the fields, so a caller that passes
// temporaries avoids copies. Nothing is checked or adjusted on the way in.
Lecture::Lecture(QUuid id, QString title, QDateTime recordedAt, double duration, LectureStatus status,
                 BoardTopic topic, NotesMode notesMode, CaptionScript script, QList<NotesSection> sections,
                 QList<Reel> reels, std::map<CaptionScript, QList<TranscriptParagraph>> transcripts,
                 double fillerSavings, bool noWritingDetected, int notesPageCount, std::optional<QString> folder,
                 std::optional<QString> sourceName, bool inputLogged)
    : id(id), title(std::move(title)), recordedAt(std::move(recordedAt)), duration(duration), status(status),
      topic(topic), notesMode(notesMode), script(script), sections(std::move(sections)), reels(std::move(reels)),
      transcripts(std::move(transcripts)), fillerSavings(fillerSavings), noWritingDetected(noWritingDetected),
      notesPageCount(notesPageCount), folder(std::move(folder)), sourceName(std::move(sourceName)),
      inputLogged(inputLogged)
{
}

std::optional<QString> Lecture::movieURL() const
{
    if (!folder)
        return std::nullopt;
    // Only builds a local path from the folder; whether the file exists is not checked.
    return QDir(*folder).filePath(QStringLiteral("original.mov"));
}

QList<TranscriptParagraph> Lecture::transcript(CaptionScript script) const
{
    // The parameter hides the lecture's own script field, so the script asked for is used and not
    // the lecture's setting. As with captions, an entry that exists but is empty does not fall
    // back.
    auto it = transcripts.find(script);
    if (it == transcripts.end())
        it = transcripts.find(CaptionScript::hinglish);
    if (it == transcripts.end())
        return {};
    return it->second;
}

QList<Reel> Lecture::keptReels() const
{
    QList<Reel> kept;
    // Keeps the order of reels. Undecided reels are left out just like discarded ones, and the
    // result holds copies, so changing them does not change the lecture.
    for (const Reel &r : reels)
        if (r.decision == KeepDecision::kept)
            kept.append(r);
    return kept;
}

} // namespace qs
