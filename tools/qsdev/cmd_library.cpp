/*
 * Works on lecture folders from the command line: prints subtitles, copies a folder's documents by
 * reading and rewriting them, lists a library, creates a folder and lists sample lectures. The
 * commands are thin layers over the library's document types, with results on the normal output
 * and complaints on the error output. The samples command shares its name with another one, so
 * when it gets arguments it searches the command list and passes them on. Exceptions are caught
 * only around the event log in roundtrip; elsewhere they leave the command.
 */
#include "command.h"

#include "capture/event_log_document.h"
#include "library/format.h"
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/sample_lectures.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

using namespace qs;

int srt(const QStringList &args)
{
    if (args.isEmpty() || args.size() > 2)
        return qsdev::usageError(QStringLiteral("srt"));
    CaptionScript script = CaptionScript::hinglish;
    if (args.size() == 2) {
        // fromRaw gives an empty optional for a name it doesn't know. That returns 2, as a mistake
        // in the command line, while a missing or unreadable transcript below returns 1.
        const auto chosen = fromRaw<CaptionScript>(args[1]);
        if (!chosen) {
            qsdev::err() << "qsdev srt: unknown caption script “" << args[1] << "” (hinglish, hindi or english)\n";
            return 2;
        }
        script = *chosen;
    }
    const auto transcript = Transcript::read(args[0]);
    if (!transcript) {
        qsdev::err() << "qsdev srt: no readable " << Transcript::fileName << " in “" << args[0] << "”\n";
        return 1;
    }
    qsdev::out() << transcript->srt(script);
    return 0;
}

// Reads every lecture document of FOLDER and writes it again into OUT.
int roundtrip(const QStringList &args)
{
    if (args.size() != 2)
        return qsdev::usageError(QStringLiteral("roundtrip"));
    const QString folder = args[0];
    const QString out = args[1];
    // mkpath also succeeds when the folder already exists, so the same OUT can be used again.
    if (!QDir().mkpath(out))
        throw FileError(QStringLiteral("The folder “%1” couldn't be created.").arg(out));
    int written = 0;
    int unreadable = 0;
    // Keeps a missing document apart from a broken one: a missing file is skipped without being
    // counted, a present one that couldn't be read counts as unreadable. With good metadata, a
    // broken transcript and nothing else, written and unreadable are both 1 and the command
    // returns 1.
    const auto report = [&](const QString &name, bool present, bool read) {
        if (!present)
            return;
        if (read) {
            ++written;
            qsdev::out() << "rewrote " << name << '\n';
        } else {
            ++unreadable;
            qsdev::err() << "unreadable " << name << '\n';
        }
    };
    const QDir in(folder);
    const auto metadata = LectureFolders::meta(folder);
    // Here and below the write comes before the report, so "rewrote" is printed only once the
    // write call has returned.
    if (metadata)
        LectureFolders::write(*metadata, out);
    report(LectureFolders::metaName, in.exists(LectureFolders::metaName), metadata.has_value());

    const auto transcript = Transcript::read(folder);
    if (transcript)
        transcript->write(out);
    report(Transcript::fileName, in.exists(Transcript::fileName), transcript.has_value());

    const auto notes = NotesDocument::read(folder);
    if (notes)
        notes->write(out);
    report(NotesDocument::fileName, in.exists(NotesDocument::fileName), notes.has_value());

    const auto reels = ReelsDocument::read(folder);
    if (reels)
        reels->write(out);
    report(ReelsDocument::fileName, in.exists(ReelsDocument::fileName), reels.has_value());

    const QString eventsName = QStringLiteral("events.json");
    std::optional<EventLogDocument> events;
    if (in.exists(eventsName)) {
        // The event log signals bad content by throwing JsonError rather than by an empty
        // optional, so it's translated here into the form that report expects. Other exceptions
        // still end the command.
        try {
            events = EventLogDocument::read(in.filePath(eventsName));
            events->write(QDir(out).filePath(eventsName));
        } catch (const JsonError &) {
            // Needed when the write is what threw: events already holds a value then and would be
            // reported as rewritten.
            events.reset();
        }
    }
    report(eventsName, in.exists(eventsName), events.has_value());

    // Both counts are zero only if none of the five documents exists in the folder, which is
    // treated as a wrong folder rather than as success.
    if (written == 0 && unreadable == 0) {
        qsdev::err() << "qsdev roundtrip: no lecture documents in “" << folder << "”\n";
        return 1;
    }
    return unreadable == 0 ? 0 : 1;
}

int scan(const QStringList &args)
{
    if (args.size() != 1)
        return qsdev::usageError(QStringLiteral("scan"));
    const QList<Lecture> lectures = LectureFolders::scan(args[0]);
    // One line per lecture with tabs between the fields, then a line with the total. An empty list
    // still prints "0 lectures" and returns 0.
    for (const Lecture &l : lectures) {
        qsdev::out() << uuidText(l.id) << '\t' << l.title << '\t' << Format::duration(l.duration) << '\t'
                     << (l.isTranscribed ? "transcribed" : "not transcribed") << '\t' << l.sections.size()
                     << " sections\t" << l.reels.size() << " reels\n";
    }
    qsdev::out() << lectures.size() << (lectures.size() == 1 ? " lecture\n" : " lectures\n");
    return 0;
}

int create(const QStringList &args)
{
    if (args.size() != 1)
        return qsdev::usageError(QStringLiteral("create"));
    const QString folder = LectureFolders::create(args[0], QDateTime::currentDateTime());
    // Prints only the last part of the path; the caller already knows the library folder it passed
    // in.
    qsdev::out() << QFileInfo(folder).fileName() << '\n';
    return 0;
}

// Progress is a fraction that's rounded to whole percent: 0.426 with 3 minutes left reads "43%, 3
// min left" after the step's title. A kind outside the listed cases falls through to the null
// string at the end.
QString statusText(const LectureStatus &s)
{
    switch (s.kind) {
    case LectureStatus::Kind::processing:
        return QStringLiteral("processing (%1, %2%, %3 min left)")
            .arg(title(s.step))
            .arg(qRound(s.progress * 100))
            .arg(s.minutesLeft);
    case LectureStatus::Kind::failed: return QStringLiteral("failed (%1: %2)").arg(title(s.step), rawValue(s.reason));
    case LectureStatus::Kind::ready: return QStringLiteral("ready");
    case LectureStatus::Kind::recorded: return QStringLiteral("recorded");
    }
    return {};
}

// Declared ahead of its definition because the two functions refer to each other: samples calls
// forwardSamples, which compares against the address of samples.
int samples(const QStringList &args);

// "samples MOVIE" belongs to the transcription commands; without arguments the
// name lists the sample lectures.
int forwardSamples(const QStringList &args)
{
    for (const qsdev::Command &c : qsdev::commands()) {
        // target gives a null pointer when run holds something other than a plain function of this
        // signature, such as a lambda. Such an entry can't be this file's samples, so it's
        // accepted. Skipping our own entry is what stops samples and forwardSamples from calling
        // each other endlessly.
        const auto *target = c.run.target<int (*)(const QStringList &)>();
        if (c.name == QLatin1String("samples") && !(target && *target == &samples))
            return c.run(args);
    }
    // Reached when no other command is registered under this name.
    return qsdev::usageError(QStringLiteral("samples"));
}

int samples(const QStringList &args)
{
    if (!args.isEmpty())
        return forwardSamples(args);
    // One reading of the clock serves both for building the lectures and for wording their dates,
    // so the two can't disagree if midnight passes in between.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Lecture &l : sampleLectures(now)) {
        QStringList scripts;
        // Only the keys are used: the last column names the scripts a lecture has, joined by
        // commas.
        for (const auto &[script, paragraphs] : l.transcripts)
            scripts.append(rawValue(script));
        qsdev::out() << l.title << '\t' << Format::recordedDate(l.recordedAt, now) << '\t'
                     << Format::duration(l.duration) << '\t' << statusText(l.status) << '\t' << l.sections.size()
                     << " sections\t" << l.reels.size() << " reels\t" << l.notesPageCount << " pages\t"
                     << scripts.join(QLatin1Char(',')) << '\n';
    }
    return 0;
}

const qsdev::Registration srtCommand{{QStringLiteral("srt"), QStringLiteral("FOLDER [SCRIPT]"),
                                      QStringLiteral("print the SubRip text of a lecture folder's transcript"),
                                      qsdev::AppKind::Core, srt}};
const qsdev::Registration roundtripCommand{
    {QStringLiteral("roundtrip"), QStringLiteral("FOLDER OUT"),
     QStringLiteral("read every document of a lecture folder and write it again into OUT"), qsdev::AppKind::Core,
     roundtrip}};
const qsdev::Registration scanCommand{
    {QStringLiteral("scan"), QStringLiteral("LIBRARY"),
     QStringLiteral("list the lectures of a library folder, newest first"), qsdev::AppKind::Core, scan}};
// The function has to be registered directly. Wrapped in a lambda, it would no longer be
// recognised by forwardSamples, which could then call it again with the same arguments without
// end.
const qsdev::Registration samplesCommand{{QStringLiteral("samples"), QString(),
                                          QStringLiteral("list the built-in sample lectures with their counts"),
                                          qsdev::AppKind::Core, &samples}};
const qsdev::Registration createCommand{
    {QStringLiteral("create"), QStringLiteral("LIBRARY"),
     QStringLiteral("make a new lecture folder named by the current minute"), qsdev::AppKind::Core, create}};

} // namespace
