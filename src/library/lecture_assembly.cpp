#include "library/folder_paths.h"
#include "library/lecture.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

namespace qs {
namespace {

constexpr int kCaptionWords = 8;

std::map<CaptionScript, QString> captionsFor(const ReelClip &clip, const Transcript &transcript)
{
    std::map<CaptionScript, QString> captions;
    for (CaptionScript script : allCaptionScripts) {
        const auto words = transcript.wordsFor(script);
        if (!words)
            continue;
        QStringList selected;
        for (const TranscriptWord &w : *words) {
            if (!w.isFiller && w.start >= clip.start && w.end <= clip.end)
                selected.append(w.text);
            if (selected.size() == kCaptionWords)
                break;
        }
        if (!selected.isEmpty())
            captions[script] = selected.join(QLatin1Char(' '));
    }
    return captions;
}

} // namespace

void Lecture::apply(const Transcript &transcript)
{
    transcripts.clear();
    for (CaptionScript script : allCaptionScripts)
        if (transcript.words.count(rawValue(script)))
            transcripts[script] = transcript.paragraphs(script);
    fillerSavings = transcript.cutSavings();
    isTranscribed = true;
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
                  transcript ? captionsFor(clip, *transcript) : std::map<CaptionScript, QString>{}, 0,
                  clip.decision, BoardTopic::empty, 0.5);
        reel.end = clip.end;
        // Only a path that stays inside the lecture folder names a picture.
        if (clip.picture && folder)
            reel.picture = pathInsideFolder(*folder, *clip.picture);
        reels.append(reel);
    }
}

} // namespace qs
