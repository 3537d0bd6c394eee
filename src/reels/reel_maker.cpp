/*
 * Makes a class's new reels from start to finish: picks stretches of its sentences, turns each
 * into a clip with a title, an edited length and a still, and merges the clips into the folder's
 * reels document. The server's proposals come first and the local chooser fills up when too few
 * are usable; both keep clear of the reels that exist. The folder's lock is taken for the final
 * merge, not for the slow picking and rendering before it. Stills reach the disk before the
 * document that refers to them, so a guard object deletes them again if the run ends early.
 */
#include "reels/reel_maker.h"

#include "library/lecture_folders.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "reels/class_material.h"
#include "reels/reel_chooser.h"
#include "reels/server_reel_picker.h"
#include "reels/video_export.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>

namespace qs {

namespace {

constexpr double kLeadIn = 0.2;  // seconds before the first sentence
constexpr double kLeadOut = 0.4; // seconds after the last

// The first count user-perceived characters of text.
QString firstCharacters(const QString &text, int count)
{
    // Grapheme boundaries keep an accented letter or an emoji made of several code units whole,
    // where a plain left(count) could cut through it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (int seen = 0; seen < count; ++seen) {
        at = finder.toNextBoundary();
        // The finder gives -1 once it is past the end, so a text with fewer than count characters
        // comes back whole.
        if (at < 0)
            return text;
    }
    return text.left(at);
}

// Removes the stills of a run unless the run got as far as writing its reels file.
class StillsOfRun {
public:
    explicit StillsOfRun(QString folder) : folder_(std::move(folder)) {}
    ~StillsOfRun()
    {
        // Runs on every way out of pickReels, exceptions included; until keep() is called, each
        // recorded still is deleted.
        if (kept_)
            return;
        for (const QString &path : written_)
            QFile::remove(QDir(folder_).filePath(path));
    }
    // A copy would delete the same files when it goes out of scope, even after keep() was called
    // on the other object.
    StillsOfRun(const StillsOfRun &) = delete;
    StillsOfRun &operator=(const StillsOfRun &) = delete;

    void add(const QString &relativePath) { written_.append(relativePath); }
    void keep() { kept_ = true; }

private:
    QString folder_;
    QStringList written_;
    bool kept_ = false;
};

} // namespace

ReelError::ReelError(Kind kind) : QsError(text(kind)), kind_(kind) {}

QString ReelError::text(Kind kind)
{
    switch (kind) {
    case Kind::tooShort:
        return QStringLiteral("This class is under a minute, too short for reels.");
    case Kind::noSpeech:
        return QStringLiteral("Reels are cut around what is said, and no speech was heard in this class.");
    case Kind::nothingMore:
        return QStringLiteral("No more stretches of this class are long enough for a reel.");
    }
    // Reached for a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new kind lacks a text.
    return {};
}

StillRenderer ReelMaker::rendererStill()
{
    // The token is ignored here: a still that has begun is finished, and pickReels notices a
    // cancel before its next reel.
    return [](const QString &movie, const RenderPlan &plan, double at, const CancelToken &) {
        return VideoRenderer::still(movie, plan, at);
    };
}

ReelMaker::ReelMaker(ServerAccessProvider server, StillRenderer still, HttpClient session)
    : server_(std::move(server)), still_(std::move(still)), session_(std::move(session))
{
}

bool ReelMaker::write(const QImage &picture, const QString &path)
{
    if (picture.isNull())
        return false;
    // The JPEG is encoded in memory first, so a failing encoder has not touched the file at path.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(stillQuality);
    if (!writer.write(picture))
        return false;
    try {
        writeFileAtomically(path, jpeg);
    } catch (const FileError &) {
        // A file error becomes false, which costs the reel its picture but does not end the run.
        return false;
    }
    return true;
}

ReelsDocument ReelMaker::pickReels(const QString &folder, const LectureMeta &meta, const Transcript &transcript,
                                   const FractionProgress &progress, const CancelToken &cancel)
{
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };

    // This first read is made without the lock. It serves to find the stretches already used and a
    // fallback version; the clips that are kept come from the second read below.
    const std::optional<ReelsDocument> existing = ReelsDocument::read(folder);
    const QList<ReelClip> earlier = existing ? existing->clips : QList<ReelClip>{};

    ClassMaterial material(folder, meta);
    // The caller's transcript replaces whatever the material holds, and has to do so before
    // spoken() is called.
    material.transcript = transcript;

    // A class of 1500 s wants 3 + 2 = 5 reels, and one of 59 s wants 0 and stops here.
    const int wanted = ReelChooser::wanted(meta.duration);
    if (wanted == 0)
        throw ReelError(ReelError::Kind::tooShort);
    const QList<Sentence> sentences = Sentence::split(material.spoken());
    if (sentences.isEmpty())
        throw ReelError(ReelError::Kind::noSpeech);
    report(0.1);

    QList<TimeRange> avoiding;
    // An end before its start is raised to the start, so that no inverted range reaches the
    // overlap tests.
    for (const ReelClip &clip : earlier)
        avoiding.append({clip.start, std::max(clip.start, clip.end)});

    QList<Choice> picked;
    if (const std::optional<ServerAccess> access = server_ ? server_() : std::nullopt) {
        try {
            const ServerReelPicker picker(*access, meta.id, session_);
            // The request does not mention the earlier reels, so the server may propose them
            // again. Asking for that many more leaves enough after usable() drops the repeats: 2
            // earlier and 4 wanted ask for 6, while 6 and 4 are capped at 8.
            const int asked = std::min(int(earlier.size()) + wanted, mostServerProposals);
            picked = ServerReelPicker::usable(picker.choose(sentences, meta.title, meta.script, asked, cancel),
                                              sentences, wanted, avoiding);
        } catch (...) {
            // Any server failure is dropped: the reels are picked here instead.
            cancel.throwIfCancelled();
            picked.clear();
        }
    }

    // Three usable proposals are enough. With 5 wanted and 2 usable, the local chooser is asked
    // for up to 3 more; with 3 usable it is not called.
    if (picked.size() < std::min(wanted, 3)) {
        QList<TimeRange> taken = avoiding;
        // The server's picks count as taken too, or the local ones could overlap them.
        for (const Choice &choice : picked)
            taken.append(rangeOf(sentences, choice.first, choice.last));
        const std::optional<EventLogDocument> &events = material.events;
        picked += ReelChooser::pick(sentences, events ? events->strokes() : std::vector<Stroke>{},
                                    wanted - int(picked.size()), taken);
    }
    if (picked.isEmpty())
        throw ReelError(ReelError::Kind::nothingMore);
    std::stable_sort(picked.begin(), picked.end(), [](const Choice &a, const Choice &b) { return a.first < b.first; });

    // Declared before the first still is written, so that a throw anywhere below cleans up.
    StillsOfRun stills(folder);
    QList<ReelClip> clips;
    const double n = double(picked.size());
    for (qsizetype k = 0; k < picked.size(); ++k) {
        cancel.throwIfCancelled();
        const Choice &choice = picked[k];
        // The lead-in stops at the start of the movie: a first sentence at 0.1 s gives 0, not
        // -0.1. The lead-out stops at the recorded duration in the same way.
        const double start = std::max(sentences[choice.first].start() - kLeadIn, 0.0);
        const double end = std::min(sentences[choice.last].end() + kLeadOut, meta.duration);
        if (start > end) {
            // Only a transcript that runs past the recorded movie gets here.
            report(0.1 + 0.9 * double(k + 1) / n);
            continue;
        }

        ReelClip clip;
        // The id also names the still's file, so stills of different runs do not overwrite each
        // other.
        clip.id = QUuid::createUuid();
        clip.title = choice.title && !choice.title->isEmpty() ? firstCharacters(*choice.title, titleLength)
                                                              : ReelChooser::title(sentences, choice);
        clip.start = start;
        clip.end = end;
        clip.decision = KeepDecision::undecided;

        RenderPlan plan = material.reel({start, end}, std::nullopt, meta.script, 1);
        // Length after editing, which can differ from end - start when the timeline cuts or speeds
        // up parts.
        clip.duration = plan.timeline.duration();

        if (still_) {
            // The still is a small frame without captions. These changes come after the duration
            // was read and affect this local plan alone.
            plan.captions.reset();
            plan.size = stillSize;
            std::optional<QImage> picture;
            try {
                picture = still_(material.movie, plan, stillAt * clip.duration, cancel);
            } catch (const Cancelled &) {
                throw;
            } catch (...) {
                // A reel without a still is still a reel.
            }
            if (picture) {
                ReelsDocument::makeFolder(folder);
                const QString relative = ReelsDocument::folderName + QLatin1Char('/') + uuidText(clip.id) + ".jpg";
                if (write(*picture, QDir(folder).filePath(relative))) {
                    // Recorded after a successful write; a failed one leaves clip.picture unset.
                    stills.add(relative);
                    clip.picture = relative;
                }
            }
        }
        clips.append(clip);
        report(0.1 + 0.9 * double(k + 1) / n);
    }

    ReelsDocument document;
    {
        // Read again under the folder's lock: titles and decisions edited, and
        // reels deleted, while this run worked stay as they are now.
        const auto guard = LectureFolders::lockFolder(folder);
        const std::optional<ReelsDocument> current = ReelsDocument::read(folder);
        // If the reels file disappeared during the run, its version is still carried over from the
        // first read, but its clips are not brought back.
        const std::optional<ReelsDocument> &base = current ? current : existing;
        document.version = base ? base->version : ReelsDocument::currentVersion;
        document.clips = current ? current->clips : QList<ReelClip>{};
        document.clips += clips;
        std::stable_sort(document.clips.begin(), document.clips.end(),
                         [](const ReelClip &a, const ReelClip &b) { return a.start < b.start; });
        document.write(folder);
    }
    // Must follow document.write(): if that throws, the stills belong to no document and are
    // removed.
    stills.keep();
    return document;
}

} // namespace qs
