// Scans a generated library of 2,000 classes, each with a one-hour transcript
// in two scripts, ten notes sections and six reels, and reports the time and
// the peak memory of the scan, then what opening one class costs. The
// baseline is the work the scan used to do for every class: reading and
// folding its transcript, measured on a sample of the classes.
//
// usage: bench_scan [--classes N]
// Exit status 1 when the scan takes a second or more, or 300 MB or more.
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>

#include <unistd.h>

using namespace qs;

namespace {

constexpr double kHour = 3600;
// How many classes the baseline reads; their average is scaled up to the whole library.
constexpr int kSample = 40;

double since(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The process's peak resident memory in MB since the last reset.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:  307200 kB": dropping the label, trimming and taking the first
    // part leaves 307200, and dividing by 1024 gives 300. -1 stands for a value that could not be
    // read.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// Writing 5 to clear_refs makes Linux lower the recorded peak to the present memory use. If the
// file cannot be opened, the old peak stays and the next reading includes it.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// About 150 words a minute with a pause every sentence and some fillers.
Transcript hourOfSpeech(std::mt19937 &random)
{
    // The two lists run in parallel: one index picks the same word in both scripts, so they must
    // keep equal length and order.
    const QStringList hinglish{"dekho", "recursion", "matlab", "function", "khud", "ko", "call", "karta",
                               "hai", "base", "case", "zaroori", "stack", "frame", "return", "value"};
    const QStringList hindi{"देखो", "रिकर्शन", "मतलब", "फ़ंक्शन", "ख़ुद", "को", "कॉल", "करता",
                            "है", "बेस", "केस", "ज़रूरी", "स्टैक", "फ़्रेम", "रिटर्न", "वैल्यू"};
    std::uniform_real_distribution<double> unit(0, 1);
    QList<TranscriptWord> roman;
    QList<TranscriptWord> devanagari;
    QList<TranscriptPause> pauses;
    double t = 0;
    // Checked only between sentences, so the last one may end a little after the hour.
    while (t < kHour) {
        const int count = 6 + int(unit(random) * 12);
        for (int k = 0; k < count; ++k) {
            const int w = int(unit(random) * hinglish.size());
            const bool filler = unit(random) < 0.03;
            const QString end = k + 1 == count ? QStringLiteral(".") : QString();
            // About 3% of the words become a filler in the Roman list alone. The Hindi list keeps
            // its ordinary word at the same time, so both stay equally long.
            roman.append({(filler ? QStringLiteral("umm") : hinglish[w]) + end, t, t + 0.32, filler});
            devanagari.append({hindi[w] + end, t, t + 0.32, false});
            t += 0.4;
        }
        const double pause = unit(random) * 1.6;
        // Gaps under 0.3 s are not listed as pauses, but time moves on by them all the same.
        if (pause >= 0.3)
            pauses.append({t, pause});
        t += pause;
    }
    return Transcript(QStringLiteral("large-v3"), {{CaptionScript::hinglish, roman}, {CaptionScript::hindi, devanagari}},
                      pauses);
}

// Writes one class folder: metadata, an empty movie, the shared transcript, notes and reels.
// Numbers are padded to four digits, so index 7 becomes "class 0007".
void makeClass(const QString &library, int index, const QString &transcriptFile)
{
    const QString folder = QDir(library).filePath(QStringLiteral("class %1").arg(index, 4, 10, QLatin1Char('0')));
    QDir().mkpath(folder);
    // Classes start four hours apart, so index 6 falls on the next day at 09:00.
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC).addSecs(qint64(index) * 4 * 3600);
    LectureFolders::write(LectureMeta(QUuid::createUuid(), QStringLiteral("Class %1").arg(index), at, kHour,
                                      LectureMeta::State::recorded, CaptionScript::hinglish,
                                      QStringLiteral("Display 1"), true, std::nullopt),
                          folder);
    // Opening for writing is enough to create the file; it stays empty.
    QFile(QDir(folder).filePath(LectureFolders::movieName)).open(QIODevice::WriteOnly);
    // Every class has the same transcript: one file, linked into each folder.
    const QString transcript = QDir(folder).filePath(Transcript::fileName);
    // A hard link spares writing the transcript once per class. Where linking fails, for instance
    // on a file system without hard links, the file is copied instead.
    if (::link(QFile::encodeName(transcriptFile).constData(), QFile::encodeName(transcript).constData()) != 0)
        QFile::copy(transcriptFile, transcript);

    QList<NotesSection> sections;
    // Ten sections of 360 s fill the hour exactly.
    for (int s = 0; s < 10; ++s)
        sections.append(NotesSection{QUuid::createUuid(), QStringLiteral("Section %1 · base case").arg(s + 1),
                                     {"Recursion needs a base case", "Every call gets its own stack frame",
                                      "The return value travels back up", "Trace small inputs by hand"},
                                     s * 360.0, (s + 1) * 360.0, BoardTopic::empty,
                                     {"snapshots/board-1.jpg", "snapshots/board-2.jpg"}});
    NotesDocument(NotesMode::basic, CaptionScript::hinglish, sections, false, 6).write(folder);
    QList<ReelClip> clips;
    // Reels start every 600 s and last 45 s; the last runs from 3000 to 3045 s, inside the hour.
    for (int r = 0; r < 6; ++r) {
        const QUuid id = QUuid::createUuid();
        clips.append(ReelClip{id, QStringLiteral("Reel %1").arg(r + 1), r * 600.0, r * 600.0 + 45, 42,
                              KeepDecision::undecided,
                              QStringLiteral("reels/%1.jpg").arg(id.toString(QUuid::WithoutBraces).toUpper())});
    }
    ReelsDocument(clips).write(folder);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int classes = 2000;
    // Text that is not a number reads as 0 and is raised to 1, as at least one class is needed for
    // the opening test below.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--classes")
            classes = std::max(1, QByteArray(argv[i + 1]).toInt());

    QTemporaryDir dir;
    const QString library = QDir(dir.path()).filePath(QStringLiteral("library"));
    QDir().mkpath(library);
    {
        // The transcript lives only in this block, so it is freed before the peak is reset and the
        // scan measured.
        std::mt19937 random(5);
        const Transcript transcript = hourOfSpeech(random);
        // Written beside the library folder, not in it, so the scan of library does not meet it;
        // makeClass links to it from there.
        transcript.write(dir.path());
        const QString file = QDir(dir.path()).filePath(Transcript::fileName);
        std::printf("library: %d classes, each a transcript of %lld words in two scripts (%.1f MB), "
                    "10 sections, 6 reels\n",
                    classes, (long long)transcript.words.at(QStringLiteral("hinglish")).size(),
                    double(QFileInfo(file).size()) / (1 << 20));
        for (int i = 0; i < classes; ++i)
            makeClass(library, i, file);
    }

    // Must come after the library is generated and right before the scan, or the peak would
    // include making the transcript.
    resetPeak();
    auto began = std::chrono::steady_clock::now();
    QList<Lecture> lectures = LectureFolders::scan(library);
    // Taken before peakMegabytes(), so reading /proc is not part of the scan time.
    const double scan = since(began);
    const double peak = peakMegabytes();
    std::printf("library scan: %lld classes in %.3f s, peak memory %.0f MB\n", (long long)lectures.size(), scan,
                peak);

    // Opening a class: what its transcript panel, player and reels read.
    began = std::chrono::steady_clock::now();
    const Lecture &opened = lectures.first();
    qsizetype paragraphs = 0;
    for (const auto &[script, list] : opened.transcripts)
        paragraphs += list.size();
    qsizetype captioned = 0;
    for (const Reel &reel : opened.reels)
        captioned += qsizetype(reel.captions.size());
    std::printf("open one class: %.3f s (%lld paragraphs, %lld reel captions, %.0f s of fillers, %s)\n",
                since(began), (long long)paragraphs, (long long)captioned, double(opened.fillerSavings),
                opened.isTranscribed ? "transcribed" : "not transcribed");

    // The baseline: read and fold every transcript, as the scan once did.
    const int sample = std::min(kSample, int(lectures.size()));
    began = std::chrono::steady_clock::now();
    for (int i = 0; i < sample; ++i) {
        // Works on a copy, so folding the transcript in does not alter the scanned list.
        Lecture copy = lectures[i];
        if (const auto transcript = Transcript::read(*copy.folder))
            copy.apply(*transcript);
    }
    // With 5 ms a class, 2,000 classes come to 10 s; a scan of 0.5 s would then print 0.0500x.
    const double perClass = sample > 0 ? since(began) / sample : 0;
    std::printf("baseline, reading and folding every transcript: %.1f ms a class, about %.1f s for %lld classes "
                "(the scan takes %.4fx of that)\n",
                perClass * 1000, perClass * double(lectures.size()), (long long)lectures.size(),
                perClass > 0 ? scan / (perClass * double(lectures.size())) : 0);
    // An unreadable peak of -1 counts as a failure too. The opening time and the baseline do not
    // affect the status.
    return scan < 1 && peak >= 0 && peak < 300 ? 0 : 1;
}
