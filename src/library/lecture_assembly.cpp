/*
 * Folds a lecture folder's documents into a Lecture held in memory. The transcript and reels folds
 * come in two forms: one computes at once from a parsed Transcript, the other captures a shared
 * TranscriptSource and leaves the work to the first read of a Deferred part. Both reels folds cut
 * captions with captionsFor. The reels fold reads the lecture's own folder, so that must be set
 * first for pictures to resolve.
 */
#include "library/folder_paths.h"
#include "library/lecture.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

namespace qs {
namespace {

constexpr int kCaptionWords = 8;

std::map<CaptionScript, QString> captionsFor(double start, double end, const Transcript &transcript)
{
    std::map<CaptionScript, QString> captions;
    for (CaptionScript script : allCaptionScripts) {
        const auto words = transcript.wordsFor(script);
        if (!words)
            continue;
        QStringList selected;
        for (const TranscriptWord &w : *words) {
            // A word counts only when it lies wholly inside the clip: for a clip from 10 to 14, a
            // word from 9.9 to 10.2 is left out, and so is one ending at 14.1.
            if (!w.isFiller && w.start >= start && w.end <= end)
                selected.append(w.text);
            if (selected.size() == kCaptionWords)
                break;
        }
        // A script with no fitting word gets no entry, so Reel::captionWords falls back to the
        // Hinglish caption instead of finding empty text.
        if (!selected.isEmpty())
            captions[script] = selected.join(QLatin1Char(' '));
    }
    return captions;
}

} // namespace

void Lecture::apply(const Transcript &transcript)
{
    // Drops scripts left by an earlier fold; the loop sets only those this transcript has.
    transcripts.clear();
    for (CaptionScript script : allCaptionScripts)
        if (transcript.words.count(rawValue(script)))
            transcripts[script] = transcript.paragraphs(script);
    fillerSavings = transcript.cutSavings();
    isTranscribed = true;
}

// The current values are read before they are replaced, so work still pending from an earlier fold
// runs here. Each closure keeps the source alive until its part has been made.
void Lecture::apply(const std::shared_ptr<const TranscriptSource> &source)
{
    using Paragraphs = std::map<CaptionScript, QList<TranscriptParagraph>>;
    // Without a transcript the parts stay as they are, as apply(Transcript) would leave them.
    transcripts = Deferred<Paragraphs>::later([source, before = transcripts.get()] {
        const auto &transcript = source->transcript();
        if (!transcript)
            return before;
        Paragraphs paragraphs;
        for (CaptionScript script : allCaptionScripts)
            if (transcript->words.count(rawValue(script)))
                paragraphs[script] = transcript->paragraphs(script);
        return paragraphs;
    });
    fillerSavings = Deferred<double>::later([source, before = fillerSavings.get()] {
        const auto &transcript = source->transcript();
        return transcript ? transcript->cutSavings() : before;
    });
    isTranscribed = Deferred<bool>::later([source, before = isTranscribed.get()] {
        return source->transcript() ? true : before;
    });
}

void Lecture::apply(const NotesDocument &notes)
{
    sections = notes.sections;
    notesMode = notes.mode;
    noWritingDetected = notes.noWritingDetected;
    notesPageCount = notes.pageCount;
}

void Lecture::apply(const ReelsDocument &document, const std::optional<Transcript> &transcript)
{
    reels.clear();
    for (const ReelClip &clip : document.clips) {
        Reel reel(clip.id, clip.title, clip.start, clip.duration,
                  transcript ? captionsFor(clip.start, clip.end, *transcript) : std::map<CaptionScript, QString>{}, 0,
                  clip.decision, BoardTopic::empty, 0.5);
        reel.end = clip.end;
        // Only a path that stays inside the lecture folder names a picture.
        if (clip.picture && folder)
            reel.picture = pathInsideFolder(*folder, *clip.picture);
        reels.append(reel);
    }
}

void Lecture::apply(const ReelsDocument &document, const std::shared_ptr<const TranscriptSource> &source)
{
    apply(document, std::nullopt);
    for (qsizetype i = 0; i < reels.size(); ++i) {
        // The call above appended one reel per clip in document order, so the same index names the
        // same clip. The closure copies start and end because the document may be gone when the
        // captions are read.
        const ReelClip &clip = document.clips.at(i);
        reels[i].captions = Deferred<std::map<CaptionScript, QString>>::later(
            [source, start = clip.start, end = clip.end]() -> std::map<CaptionScript, QString> {
                const auto &transcript = source->transcript();
                return transcript ? captionsFor(start, end, *transcript) : std::map<CaptionScript, QString>{};
            });
    }
}

} // namespace qs
