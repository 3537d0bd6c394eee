// Types into a heading of the recorded notes tab of a 12-section class and
// reports what one keystroke costs: the field's edit, the store's change with
// its write to the class folder, and the tab's refresh of every card. The
// baseline is the store's change and write alone, the part no view can save.
// Exit status 1 when the 95th percentile keystroke reaches 16 ms.
#include "app/app_model.h"
#include "app/still_app_model.h"
#include "design/font_registry.h"
#include "design/reduce_motion.h"
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "ui/kit/animator.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/section_editor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qs;

namespace {

constexpr int kSections = 12;
constexpr int kKeystrokes = 300;

// Each section lasts 240 s, so the twelve end at 2880 s, the duration main gives the class. The
// topics start over when the list of them runs out.
QList<NotesSection> sections()
{
    QList<NotesSection> list;
    for (int i = 0; i < kSections; ++i) {
        NotesSection s;
        s.id = QUuid::createUuid();
        s.heading = QStringLiteral("Section %1: recursion and the call stack").arg(i + 1);
        for (int k = 0; k < 5; ++k)
            s.keyPoints << QStringLiteral("Key point %1 of section %2, long enough to wrap onto a second line of "
                                          "the card in the notes tab.")
                               .arg(k + 1)
                               .arg(i + 1);
        s.start = 240.0 * i;
        s.end = 240.0 * (i + 1);
        s.topic = allBoardTopics[std::size_t(i) % allBoardTopics.size()];
        list << s;
    }
    return list;
}

struct Stats {
    double median, p95, max;
};

// Sorts its own copy, so the caller's list keeps its order. It needs at least one value. For 300
// values the median is entry 150, the upper of the two middle ones, and the 95th percentile is
// entry 285.
Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FontRegistry::registerAll();
    setMotionFrozen(true);
    setReduceMotionOverride(false);

    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    const QString folder = QDir(library).filePath(QStringLiteral("class"));
    QDir().mkpath(folder);
    const QUuid id = QUuid::createUuid();
    LectureFolders::write(LectureMeta(id, QStringLiteral("Trees"), QDateTime(QDate(2026, 3, 4), QTime(9, 30), QTimeZone::utc()),
                                      2880, LectureMeta::State::recorded, CaptionScript::hinglish,
                                      QStringLiteral("Display"), false, std::nullopt),
                          folder);
    QFile movie(QDir(folder).filePath(LectureFolders::movieName));
    movie.open(QIODevice::WriteOnly);
    // The notes must be in the folder before the model is made, because the check below expects
    // the store to have read them from there.
    NotesDocument(NotesMode::ai, CaptionScript::hinglish, sections(), false, 0).write(folder);

    auto store = std::make_shared<LectureStore>(QList<Lecture>());
    const std::unique_ptr<AppModel> owner =
        makeStillAppModel(dir.filePath(QStringLiteral("settings.ini")), library, store);
    AppModel &model = *owner;
    // Status 2 marks a run that could not measure anything, as opposed to status 1 for one that
    // was too slow. The class is looked up first, since its sections can't be read if it is
    // missing.
    if (!store->lecture(id) || store->lecture(id)->sections.size() != kSections) {
        std::fprintf(stderr, "the class was not read from its folder\n");
        return 2;
    }

    // The redraw waits on this scheduler, which never moves: only keystrokes are timed.
    ManualScheduler scheduler;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout hands the tab to the window, which deletes it. The window is declared after the
    // store, the model and the scheduler, so it goes first and the tab never outlives what it
    // refers to.
    auto *tab = new RecordedNotesTab(model, *store, scheduler, id.toString(), [](double) {});
    layout->addWidget(tab);
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window. This is only a warning, because the check after
    // typing decides whether the keys arrived.
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "the window did not become active\n");
    QApplication::processEvents();

    // Section 7 of the 12, so there are cards both above and below the one being edited.
    GrowingTextField *heading = tab->editors().at(kSections / 2)->headingField();
    heading->setFocus();
    heading->moveCursor(QTextCursor::End);

    std::vector<double> keystrokes;
    for (int i = 0; i < kKeystrokes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Runs through the letters A to Z, with a space as every 20th key so that the growing
        // heading has places to wrap.
        QTest::keyClick(heading, i % 20 == 19 ? Qt::Key_Space : Qt::Key(Qt::Key_A + i % 26));
        // Runs the pending refresh now. The scheduler stands still, so without this call the
        // refresh would not happen inside the measured time.
        tab->gate()->flush();
        // Delivers the layout and paint events that the edit and the refresh have posted, so their
        // cost counts too.
        QApplication::processEvents();
        keystrokes.push_back(millisecondsSince(start));
    }
    // Comparing the field with the store shows that the typed text got through to the class, and
    // not just into the widget.
    const QString typed = store->lecture(id)->sections.at(kSections / 2).heading;
    if (!heading->hasFocus() || heading->text() != typed) {
        std::fprintf(stderr, "typing lost focus or text\n");
        return 2;
    }

    // The baseline: the same change through the store alone.
    const QUuid section = store->lecture(id)->sections.at(kSections / 2).id;
    std::vector<double> writes;
    // Cuts every connection from the store to the tab's gate, so the changes below no longer reach
    // the tab that way. It has to come before the loop, or view work would be counted in the
    // baseline.
    QObject::disconnect(store.get(), nullptr, tab->gate(), nullptr);
    for (int i = 0; i < kKeystrokes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Adds one character to the same section that was typed into, found by its id, so each
        // change is the size of a keystroke.
        store->update(id, [&](Lecture &l) {
            for (NotesSection &s : l.sections)
                if (s.id == section)
                    s.heading += QLatin1Char('b');
        });
        writes.push_back(millisecondsSince(start));
    }

    const Stats k = stats(keystrokes);
    const Stats w = stats(writes);
    std::printf("keystroke, %d-section class: median %.2f ms, p95 %.2f ms, max %.2f ms over %d keys\n", kSections,
                k.median, k.p95, k.max, kKeystrokes);
    std::printf("store write alone: median %.2f ms, p95 %.2f ms, max %.2f ms\n", w.median, w.p95, w.max);
    // Medians of 6 ms and 4 ms would print 1.50. A zero baseline prints 0 instead of dividing by
    // it.
    std::printf("keystroke / store write (median): %.2f\n", w.median > 0 ? k.median / w.median : 0.0);
    // The limit itself fails: exactly 16 ms gives status 1.
    return k.p95 < 16 ? 0 : 1;
}
