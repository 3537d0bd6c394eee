#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace qs {

class Transcript;
class TranscriptSource;
struct NotesDocument;
struct ReelsDocument;

// A part of a record that may be worked out when it is first read rather than
// when the record is made (a lecture's parts that come from its transcript).
// It reads and compares as its value. Copies share the work, which runs once,
// also when copies on several threads ask at the same time; changing a copy
// gives that copy a value of its own.
template <typename T>
class Deferred {
public:
    Deferred() = default;
    explicit Deferred(T value) : state_(std::make_shared<State>(std::move(value))) {}
    // The value is make's result, made on first use.
    static Deferred later(std::function<T()> make)
    {
        Deferred deferred;
        deferred.state_ = std::make_shared<State>(T{});
        deferred.state_->make = std::move(make);
        return deferred;
    }

    Deferred &operator=(T value)
    {
        state_ = std::make_shared<State>(std::move(value));
        return *this;
    }

    const T &get() const
    {
        static const T none{};
        if (!state_)
            return none;
        std::call_once(state_->once, [this] {
            if (state_->make) {
                state_->value = state_->make();
                state_->make = nullptr;
            }
        });
        return state_->value;
    }
    // The value to change in place; no other copy sees the change.
    T &edit()
    {
        if (!state_)
            state_ = std::make_shared<State>(T{});
        else if (get(); state_.use_count() > 1)
            state_ = std::make_shared<State>(state_->value);
        return state_->value;
    }
    operator const T &() const { return get(); }

    // Containers read and change through the value.
    auto begin() const requires requires(const T &t) { t.begin(); } { return get().begin(); }
    auto end() const requires requires(const T &t) { t.end(); } { return get().end(); }
    auto size() const requires requires(const T &t) { t.size(); } { return get().size(); }
    bool empty() const requires requires(const T &t) { t.empty(); } { return get().empty(); }
    template <typename K>
    auto find(const K &key) const requires requires(const T &t) { t.find(key); } { return get().find(key); }
    template <typename K>
    auto count(const K &key) const requires requires(const T &t) { t.count(key); } { return get().count(key); }
    template <typename K>
    const auto &at(const K &key) const requires requires(const T &t) { t.at(key); } { return get().at(key); }
    template <typename K>
    auto &operator[](const K &key) requires requires(T &t) { t[key]; } { return edit()[key]; }
    template <typename K>
    auto erase(const K &key) requires requires(T &t) { t.erase(key); } { return edit().erase(key); }
    void clear() requires requires(T &t) { t.clear(); } { edit().clear(); }

    friend bool operator==(const Deferred &a, const Deferred &b)
    {
        return a.state_ == b.state_ || a.get() == b.get();
    }

private:
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        std::once_flag once;
        std::function<T()> make; // empty once the value is made
        T value;
    };
    std::shared_ptr<State> state_; // none: a default value
};

// Enumerations with raw values: rawValue() gives the stored form, fromRaw<E>()
// accepts only an exact, case-sensitive raw value.
template <typename E>
std::optional<E> fromRaw(const QString &raw);
template <typename E>
std::optional<E> fromRaw(int raw);

enum class ProcessingStep { transcribing = 0, findingBoard = 1, writingNotes = 2, cuttingReels = 3 };
inline constexpr std::array<ProcessingStep, 4> allProcessingSteps{
    ProcessingStep::transcribing, ProcessingStep::findingBoard, ProcessingStep::writingNotes,
    ProcessingStep::cuttingReels};
int rawValue(ProcessingStep step);
template <>
std::optional<ProcessingStep> fromRaw<ProcessingStep>(int raw);
QString title(ProcessingStep step);

enum class FailureReason { transcriptionFailed, renderFailed, diskFull, offline };
inline constexpr std::array<FailureReason, 4> allFailureReasons{
    FailureReason::transcriptionFailed, FailureReason::renderFailed, FailureReason::diskFull,
    FailureReason::offline};
QString rawValue(FailureReason reason);
template <>
std::optional<FailureReason> fromRaw<FailureReason>(const QString &raw);
QString message(FailureReason reason);

enum class CaptionScript { hinglish, hindi, english };
inline constexpr std::array<CaptionScript, 3> allCaptionScripts{CaptionScript::hinglish, CaptionScript::hindi,
                                                               CaptionScript::english};
QString rawValue(CaptionScript script);
template <>
std::optional<CaptionScript> fromRaw<CaptionScript>(const QString &raw);
// The script's own name, on the script toggle ("हिंदी" for Hindi).
QString toggleTitle(CaptionScript script);
// The script's name inside English sentences.
QString spokenName(CaptionScript script);

enum class BoardTopic { recursion, physics, sql, trigonometry, complexity, chemistry, empty };
inline constexpr std::array<BoardTopic, 7> allBoardTopics{
    BoardTopic::recursion,  BoardTopic::physics,   BoardTopic::sql,  BoardTopic::trigonometry,
    BoardTopic::complexity, BoardTopic::chemistry, BoardTopic::empty};
QString rawValue(BoardTopic topic);
template <>
std::optional<BoardTopic> fromRaw<BoardTopic>(const QString &raw);

enum class NotesMode { ai, basic };
QString rawValue(NotesMode mode);
template <>
std::optional<NotesMode> fromRaw<NotesMode>(const QString &raw);

enum class KeepDecision { undecided, kept, discarded };
QString rawValue(KeepDecision decision);
template <>
std::optional<KeepDecision> fromRaw<KeepDecision>(const QString &raw);

// Where a class stands. Only the payload of the current case takes part in equality.
struct LectureStatus {
    enum class Kind { processing, failed, ready, recorded };

    Kind kind = Kind::recorded;
    ProcessingStep step = ProcessingStep::transcribing; // processing, failed
    double progress = 0;                                // processing, 0 to 1
    int minutesLeft = 0;                                // processing
    FailureReason reason = FailureReason::transcriptionFailed; // failed

    static LectureStatus processing(ProcessingStep step, double progress, int minutesLeft);
    static LectureStatus failed(ProcessingStep step, FailureReason reason);
    static LectureStatus ready();
    static LectureStatus recorded();

    bool isProcessing() const { return kind == Kind::processing; }
    bool operator==(const LectureStatus &other) const;
};

// The teacher who recorded a class.
struct Creator {
    std::optional<QString> name;
    QString email;

    Creator() = default;
    Creator(std::optional<QString> name, QString email) : name(std::move(name)), email(std::move(email)) {}

    // The name when present and not empty (not trimmed), else the e-mail address.
    QString displayName() const;
    bool operator==(const Creator &) const = default;
};

struct NotesSection {
    QUuid id;
    QString heading;
    QStringList keyPoints;
    double start = 0;
    double end = 0;
    BoardTopic topic = BoardTopic::empty;
    QStringList snapshots; // paths relative to the lecture folder

    bool operator==(const NotesSection &) const = default;
};

// One reel as the screens show it; made from a clip of the reels document.
struct Reel {
    QUuid id;
    QString title;
    double start = 0;
    double duration = 0;
    Deferred<std::map<CaptionScript, QString>> captions;
    int highlightedWord = 0;
    KeepDecision decision = KeepDecision::undecided;
    BoardTopic topic = BoardTopic::empty;
    double cropFocus = 0.5;
    std::optional<double> end;
    std::optional<QString> picture; // absolute path of the still

    Reel() = default;
    Reel(QUuid id, QString title, double start, double duration, std::map<CaptionScript, QString> captions,
         int highlightedWord, KeepDecision decision, BoardTopic topic, double cropFocus);

    // The caption of the script, else the Hinglish one, else empty text, split at
    // U+0020 only, empty pieces dropped.
    QStringList captionWords(CaptionScript script) const;
    bool operator==(const Reel &) const = default;
};

// One word or pause of a transcript paragraph.
struct TranscriptToken {
    enum class Kind { word, pause };

    Kind kind = Kind::word;
    int index = 0; // running number within the script, words and pauses alike
    QString text;  // word
    double start = 0;
    double end = 0;       // word
    bool isFiller = false; // word
    double duration = 0;  // pause

    static TranscriptToken word(int index, QString text, double start, double end, bool isFiller);
    static TranscriptToken pause(int index, double start, double duration);

    int id() const { return index; }
    bool isWord() const { return kind == Kind::word; }
    bool operator==(const TranscriptToken &other) const;
};

struct TranscriptParagraph {
    int id = 0; // position in its script, from 0
    double start = 0;
    QList<TranscriptToken> tokens;

    bool operator==(const TranscriptParagraph &) const = default;
};

// One class as the screens see it. Never stored whole: its parts live in the
// documents of its folder.
struct Lecture {
    QUuid id;
    QString title;
    QDateTime recordedAt;
    double duration = 0;
    LectureStatus status = LectureStatus::recorded();
    BoardTopic topic = BoardTopic::empty;
    NotesMode notesMode = NotesMode::ai;
    CaptionScript script = CaptionScript::hinglish;
    QList<NotesSection> sections;
    QList<Reel> reels;
    // These three and the reels' captions come from the transcript; a scanned
    // lecture reads it when one of them is first asked for.
    Deferred<std::map<CaptionScript, QList<TranscriptParagraph>>> transcripts;
    Deferred<double> fillerSavings;
    bool noWritingDetected = false;
    int notesPageCount = 0;
    std::optional<QString> folder; // absolute path of the lecture folder
    std::optional<QString> sourceName;
    bool inputLogged = false;
    std::optional<Creator> creator;
    Deferred<bool> isTranscribed;

    Lecture() = default;
    Lecture(QUuid id, QString title, QDateTime recordedAt, double duration, LectureStatus status, BoardTopic topic,
            NotesMode notesMode, CaptionScript script, QList<NotesSection> sections, QList<Reel> reels,
            std::map<CaptionScript, QList<TranscriptParagraph>> transcripts, double fillerSavings,
            bool noWritingDetected, int notesPageCount, std::optional<QString> folder,
            std::optional<QString> sourceName, bool inputLogged);

    // The folder joined with "original.mov"; absent without a folder.
    std::optional<QString> movieURL() const;
    // Below 60 seconds.
    bool isVeryShort() const { return duration < 60; }
    // The paragraphs of the script, else the Hinglish ones, else none.
    QList<TranscriptParagraph> transcript(CaptionScript script) const;
    QList<Reel> keptReels() const;

    // Folding documents into the record; none touches the disk.
    void apply(const Transcript &transcript);
    void apply(const NotesDocument &notes);
    void apply(const ReelsDocument &reels, const std::optional<Transcript> &transcript);
    // The same folds, done when a part they give is first read.
    void apply(const std::shared_ptr<const TranscriptSource> &transcript);
    void apply(const ReelsDocument &reels, const std::shared_ptr<const TranscriptSource> &transcript);

    bool operator==(const Lecture &) const = default;
};

} // namespace qs
