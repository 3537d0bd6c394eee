/*
 * Builds a throwaway library on disk, opens the real main window on it off screen and prints how
 * long the window takes to respond, in milliseconds. The order of setup matters: the class folders
 * are written before the store is pointed at them, and the window comes last because it reads from
 * the model and its store. Each timing turns the event loop and then renders into one shared
 * image, so it covers layout as well as painting. It sets no time limit of its own; exit status 1
 * means that ffmpeg failed or the window did not open on the library.
 */
#include "app/app_model.h"
#include "design/font_registry.h"
#include "design/reduce_motion.h"
#include "library/lecture_folders.h"
#include "library/lecture_meta.h"
#include "ui/kit/scheduler.h"
#include "ui/library/library_view.h"
#include "ui/library/main_window_view.h"
#include "ui/views/thumbnails.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

// The library window over 500 classes: the first paint, a search keystroke to
// its repaint, and the frames of scrolling through the grid.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default must be in
    // place before that. A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qs::FontRegistry::registerAll();
    qs::setMotionFrozen(true);
    QTemporaryDir dir;

    // One short movie, linked into every class folder.
    const QString movie = dir.filePath(QStringLiteral("movie.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                                            "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                            movie});
    // A wait of -1 has no time limit. It also returns false when ffmpeg could not be started, a
    // case in which there is no error text to print.
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::printf("ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const QString libraryFolder = dir.filePath(QStringLiteral("library"));
    const QStringList titles{QStringLiteral("Recursion: notes for tomorrow"), QStringLiteral("Newton's laws"),
                             QStringLiteral("SQL joins in 20 minutes"), QStringLiteral("त्रिकोणमिति की मूल बातें")};
    for (int i = 0; i < 500; ++i) {
        // The padding to three digits makes the folder names sort in number order, "class 007"
        // before "class 010"; the titles use the bare number.
        const QString folder = QDir(libraryFolder).filePath(QStringLiteral("class %1").arg(i, 3, 10, QLatin1Char('0')));
        QDir().mkpath(folder);
        const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 0)).addSecs(qint64(i) * 3 * 3600);
        qs::LectureFolders::write(qs::LectureMeta(QUuid::createUuid(),
                                                  QStringLiteral("Class %1: ").arg(i) + titles.at(i % titles.size()),
                                                  at, 2, qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish,
                                                  QStringLiteral("Display 1"), false, std::nullopt),
                                  folder);
        const QString target = QDir(folder).filePath(qs::LectureFolders::movieName);
        // A hard link gives each class a movie without storing the data again. Where the file
        // system refuses links, a full copy takes its place.
        if (::link(QFile::encodeName(movie).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::copy(movie, target);
    }

    qs::AppModel::Collaborators c;
    c.store = std::make_shared<qs::LectureStore>(QList<qs::Lecture>());
    c.store->showFolder(libraryFolder);
    c.onboardingComplete = true;
    c.defaults = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    qs::AppModel model(std::move(c));
    qs::ManualScheduler scheduler;

    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    // Started before the window is constructed, so the first paint includes building the widgets.
    clock.start();
    qs::MainWindowView view(model, *model.store(), scheduler);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1280, 820);
    view.show();
    QCoreApplication::processEvents();
    view.render(&frame);
    const double firstPaint = clock.nsecsElapsed() / 1e6;

    auto *library = qobject_cast<qs::LibraryView *>(view.content());
    if (!library)
        return 1;
    clock.restart();
    // setText changes the whole text at once, so the seven characters count as one edit. Of the
    // titles, 111 contain this text: 4, 40 to 49 and 400 to 499.
    library->searchField()->edit()->setText(QStringLiteral("Class 4"));
    QCoreApplication::processEvents();
    view.render(&frame);
    const double keystroke = clock.nsecsElapsed() / 1e6;
    // Clearing the search is not timed. It must be processed before the scroll range is read, or
    // the range could still be that of the filtered grid.
    library->searchField()->edit()->setText(QString());
    QCoreApplication::processEvents();

    std::vector<double> frames;
    std::vector<double> layouts;
    QScrollBar *bar = library->scrollArea()->verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += 40) {
        clock.restart();
        bar->setValue(y);
        QCoreApplication::processEvents();
        // Taken from the same clock start as the frame time below, so each frame time includes
        // this part.
        layouts.push_back(clock.nsecsElapsed() / 1e6);
        // A scroll step repaints the scroll area's view; the sidebar and the header stay.
        library->scrollArea()->viewport()->render(&frame);
        frames.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    // The index is rounded down: for 100 frames, 0.95 * 99 = 94.05 gives entry 94.
    const double p95 = frames.empty() ? 0 : frames[size_t(0.95 * (frames.size() - 1))];
    std::sort(layouts.begin(), layouts.end());
    if (!frames.empty() && qEnvironmentVariableIsSet("QS_BENCH_DETAIL"))
        std::printf("scroll: median frame %.1f ms, median before painting %.1f ms, p95 before painting %.1f ms\n",
                    frames[frames.size() / 2], layouts[layouts.size() / 2], layouts[size_t(0.95 * (layouts.size() - 1))]);
    std::printf("library: %d classes\n", int(model.store()->lectures().size()));
    std::printf("library first paint: %.1f ms\n", firstPaint);
    std::printf("library search keystroke: %.1f ms\n", keystroke);
    std::printf("library scroll p95 frame: %.1f ms over %zu frames\n", p95, frames.size());
    // Stills still being read must end before the folders go.
    qs::stillPool().waitForDone();
    return 0;
}
