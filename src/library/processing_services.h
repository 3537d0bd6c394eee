#pragma once

#include "library/lecture_meta.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "platform/cancel_token.h"

#include <QList>
#include <QString>

#include <functional>

namespace qs {

// How far a processing job has come. Equal when the case and the fraction are equal.
struct TranscriptionStage {
    enum class Kind { downloading, loadingModel, transcribing, findingBoard, writingNotes, cuttingReels };

    Kind kind = Kind::loadingModel;
    double fraction = 0; // 0 to 1 for downloading, transcribing, findingBoard, cuttingReels; else 0

    static TranscriptionStage downloading(double fraction) { return {Kind::downloading, fraction}; }
    static TranscriptionStage loadingModel() { return {Kind::loadingModel, 0}; }
    static TranscriptionStage transcribing(double fraction) { return {Kind::transcribing, fraction}; }
    static TranscriptionStage findingBoard(double fraction) { return {Kind::findingBoard, fraction}; }
    static TranscriptionStage writingNotes() { return {Kind::writingNotes, 0}; }
    static TranscriptionStage cuttingReels(double fraction) { return {Kind::cuttingReels, fraction}; }

    bool hasFraction() const
    {
        return kind == Kind::downloading || kind == Kind::transcribing || kind == Kind::findingBoard
            || kind == Kind::cuttingReels;
    }
    bool operator==(const TranscriptionStage &other) const
    {
        return kind == other.kind && (!hasFraction() || fraction == other.fraction);
    }
};

// Progress callbacks may be kept while an operation runs and called from any
// thread, any number of times; the receiver carries each report to its own thread.
using StageProgress = std::function<void(const TranscriptionStage &)>;
using FractionProgress = std::function<void(double)>;

// The long operations below block the calling thread: callers run them on a worker
// thread and stop them through the token, which makes them throw Cancelled. Any
// other failure is a QsError whose message() is shown to the teacher unchanged.
// Implementations must tolerate being called from any thread.

class TranscriptionService {
public:
    virtual ~TranscriptionService() = default;

    // The model is on disk and usable without downloading. Fast, no side effects.
    virtual bool isDownloaded(const QString &model) const = 0;
    // Downloads the model when missing (downloading), then loadingModel, then
    // transcribing. Writes no file.
    virtual Transcript transcribe(const QString &movie, const QString &model, const StageProgress &progress,
                                  const CancelToken &cancel) = 0;
    // The English translation with the translation model; the same stages. Writes no file.
    virtual QList<TranscriptWord> translate(const QString &movie, const StageProgress &progress,
                                            const CancelToken &cancel) = 0;
    // Constant for the life of the implementation.
    virtual QString translationModel() const = 0;
};

class NotesService {
public:
    virtual ~NotesService() = default;

    // Reports findingBoard and writingNotes; writes "snapshots", "notes.pdf" and
    // "notes.json" into the folder and returns the document written. With basicOnly
    // the notes server is never asked.
    virtual NotesDocument makeNotes(const QString &folder, const LectureMeta &meta, const Transcript &transcript,
                                    bool basicOnly, const StageProgress &progress, const CancelToken &cancel) = 0;
    // Draws "notes.pdf" anew from the document and returns its page count; does not
    // write "notes.json". Runs on the caller's thread.
    virtual int writePDF(const NotesDocument &notes, const QString &folder, const LectureMeta &meta) = 0;
};

class ReelService {
public:
    virtual ~ReelService() = default;

    // Picks reels away from those already in "reels/reels.json" (which it keeps),
    // writes their stills and the document, and returns the document written.
    virtual ReelsDocument pickReels(const QString &folder, const LectureMeta &meta, const Transcript &transcript,
                                    const FractionProgress &progress, const CancelToken &cancel) = 0;
};

} // namespace qs
