/*
 * Turns catalogue entries into PNG files. run() prepares the application, filters the entries and
 * calls render() for each; render() takes a settled window, paints it to an image and writes the
 * bytes. The global look and motion settings must be in place before the first screen is built.
 */
#include "ui/screenshots/screenshot_renderer.h"

#include "design/reduce_motion.h"
#include "ui/kit/animator.h"
#include "ui/kit/widget_picture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLayout>
#include <QScrollArea>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <stdexcept>

namespace qs::ScreenshotRenderer {
namespace {

// Six turns of 60 ms make each screen wait at least about 360 ms before its picture is taken.
constexpr int kSettleTurns = 6;
constexpr int kSettleTurnMs = 60;
// The height a fitted screen is laid out in before it is measured.
constexpr int kProbeHeight = 2000;

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void layOutAndRepaint(QWidget &window)
{
    // Delivers the pending layout requests of all widgets now, so nested layouts are current
    // before the window's own layout is activated and painted.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *layout = window.layout())
        layout->activate();
    window.repaint();
}

// The view a window shows, for measuring: the host's only child when it has one.
QWidget &measured(QWidget &window)
{
    // A window with no layout, several items or a non-widget item is measured itself.
    if (QLayout *layout = window.layout(); layout && layout->count() == 1)
        if (QWidget *view = layout->itemAt(0)->widget())
            return *view;
    return window;
}

} // namespace

bool matches(const QString &name, const std::optional<QString> &filter)
{
    if (!filter)
        return true;
    return !filter->isEmpty() && name.contains(*filter, Qt::CaseSensitive);
}

int fitHeight(QWidget &view, int width)
{
    if (auto *scroll = qobject_cast<QScrollArea *>(&view); scroll && scroll->widget()) {
        // The frame takes space on both sides: at width 400 with a frame of 1, the content is
        // measured at 398 and 2 is added to its height.
        const int frame = 2 * scroll->frameWidth();
        QWidget &content = *scroll->widget();
        const int inner = content.hasHeightForWidth() ? content.heightForWidth(width - frame)
                                                      : content.sizeHint().height();
        return inner + frame;
    }
    if (view.hasHeightForWidth())
        return view.heightForWidth(width);
    return view.sizeHint().height();
}

std::unique_ptr<QWidget> settledScreen(const Entry &entry)
{
    std::unique_ptr<QWidget> window = entry.make();
    if (!window)
        throw std::runtime_error("no screen");
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    const int width = entry.size.width();
    if (entry.size.height() > 0) {
        window->setFixedSize(entry.size);
        window->show();
    } else {
        // Text can only report its wrapped height once the width is known, so the window is first
        // laid out at the final width and a provisional height.
        window->resize(width, kProbeHeight);
        window->show();
        layOutAndRepaint(*window);
        window->setFixedSize(width, fitHeight(measured(*window), width));
    }
    for (int turn = 0; turn < kSettleTurns; ++turn) {
        runEventLoop(kSettleTurnMs);
        layOutAndRepaint(*window);
    }
    return window;
}

bool render(const Entry &entry, const QString &path, QTextStream &out)
{
    QByteArray png;
    // A screen that throws a standard exception only fails its own entry; run() reports it and
    // goes on with the next.
    try {
        std::unique_ptr<QWidget> window = settledScreen(entry);
        const QImage picture = widgetPicture(*window);
        window->hide();
        png = pngData(picture);
    } catch (const std::exception &) {
        return false;
    }
    if (png.isEmpty())
        return false;
    if (const std::optional<QString> error = replaceFile(path, png)) {
        out << "write failed: " << *error << '\n';
        return false;
    }
    return true;
}

int run(const QString &outputDirectory, const std::optional<QString> &only, QTextStream &out)
{
    applyApplicationLook();
    setMotionFrozen(true);
    setReduceMotionOverride(false);
    QDir().mkpath(outputDirectory);
    const QDir folder(outputDirectory);
    int count = 0;
    for (const Entry &entry : catalog()) {
        if (!matches(entry.name, only))
            continue;
        const QString file = entry.name + QStringLiteral(".png");
        if (render(entry, folder.filePath(file), out))
            ++count;
        else
            out << "FAILED " << file << '\n';
        // Flushed per entry, so messages appear as the run proceeds.
        out.flush();
    }
    return count;
}

} // namespace qs::ScreenshotRenderer
