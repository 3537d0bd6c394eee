#include "app/app_model.h"
#include "design/font_registry.h"
#include "design/reduce_motion.h"
#include "ui/kit/scheduler.h"
#include "ui/library/library_view.h"
#include "ui/library/main_window_view.h"

#include <QApplication>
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

// The library window over 500 classes: the first paint, a search keystroke to
// its repaint, and the frames of scrolling through the grid.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qs::FontRegistry::registerAll();
    qs::setMotionFrozen(true);
    QTemporaryDir dir;

    const QDateTime now = QDateTime::currentDateTime();
    const QList<qs::Lecture> samples = qs::LectureStore::sampleLectures(now);
    QList<qs::Lecture> lectures;
    for (int i = 0; i < 500; ++i) {
        qs::Lecture lecture = samples.at(i % samples.size());
        lecture.id = QUuid::createUuid();
        lecture.title = QStringLiteral("Class %1: ").arg(i) + lecture.title;
        lecture.recordedAt = now.addSecs(-3600 * i);
        lecture.status = qs::LectureStatus::ready();
        lectures.append(lecture);
    }
    qs::AppModel::Collaborators c;
    c.store = std::make_shared<qs::LectureStore>(lectures, now);
    c.onboardingComplete = true;
    c.defaults = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    qs::AppModel model(std::move(c));
    qs::ManualScheduler scheduler;

    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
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
    library->searchField()->edit()->setText(QStringLiteral("Class 4"));
    QCoreApplication::processEvents();
    view.render(&frame);
    const double keystroke = clock.nsecsElapsed() / 1e6;
    library->searchField()->edit()->setText(QString());
    QCoreApplication::processEvents();

    std::vector<double> frames;
    QScrollBar *bar = library->scrollArea()->verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += 40) {
        clock.restart();
        bar->setValue(y);
        QCoreApplication::processEvents();
        view.render(&frame);
        frames.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    const double p95 = frames.empty() ? 0 : frames[size_t(0.95 * (frames.size() - 1))];
    std::printf("library first paint: %.1f ms\n", firstPaint);
    std::printf("library search keystroke: %.1f ms\n", keystroke);
    std::printf("library scroll p95 frame: %.1f ms over %zu frames\n", p95, frames.size());
    return 0;
}
