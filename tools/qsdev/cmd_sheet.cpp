/*
 * Renders named widget pages to PNG files without putting them on screen, and opens a page, a
 * catalogue screen or a viewer in a real window for checking by hand. Each handler checks its
 * arguments before touching the look of the application or the disk. Rendering finds a page with
 * findSheet, builds it, lets its layout settle and passes its picture to writePng at two scales.
 * Viewing tries the viewers first, then the sheets, then the screens, so an earlier match hides a
 * later one of the same name. An unknown name gives status 2.
 */
#include "command.h"
#include "sheet.h"

#include "design/reduce_motion.h"
#include "platform/qs_error.h"
#include "ui/kit/animator.h"
#include "ui/kit/widget_picture.h"
#include "ui/screenshots/sample_context.h"
#include "ui/screenshots/screenshot_renderer.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>

namespace {

// The result points into the list that sheets() gives, so that list has to outlive its use. Null
// means no sheet has the name, and the first of two equal names wins.
const qsdev::Sheet *findSheet(const QString &name)
{
    for (const qsdev::Sheet &sheet : qsdev::sheets())
        if (sheet.name == name)
            return &sheet;
    return nullptr;
}

void writePng(const QImage &image, const QString &path)
{
    const QByteArray data = qs::pngData(image);
    // Checked before replaceFile, so a picture that can't be encoded never replaces an existing
    // file with an empty one.
    if (data.isEmpty())
        throw qs::FileError(QStringLiteral("Couldn't write “%1”: the picture could not be encoded.").arg(path));
    // The optional carries the error text, so a filled one means failure and an empty one success.
    if (const std::optional<QString> error = qs::replaceFile(path, data))
        throw qs::FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, *error));
}

int runSheet(const QStringList &args)
{
    qsdev::Args a(args);
    const bool list = a.flag(QStringLiteral("list"));
    const auto outDir = a.option(QStringLiteral("out"));
    if (a.malformed)
        return qsdev::usageError(QStringLiteral("sheet"));
    // --list stands alone: combined with --out or a name it is a usage error.
    if (list) {
        if (outDir || !a.positional.isEmpty())
            return qsdev::usageError(QStringLiteral("sheet"));
        for (const qsdev::Sheet &sheet : qsdev::sheets())
            qsdev::out() << sheet.name << "  " << sheet.summary << '\n';
        return 0;
    }
    if (!outDir || a.positional.isEmpty())
        return qsdev::usageError(QStringLiteral("sheet"));
    // Every name is checked before the folder is made, so a typo in the last name leaves no
    // half-finished output. It also lets the render loop call build() on findSheet's result
    // without a null check.
    for (const QString &name : a.positional)
        if (!findSheet(name)) {
            qsdev::err() << "qsdev sheet: no sheet “" << name << "”; try “qsdev sheet --list”.\n";
            return 2;
        }
    if (!QDir().mkpath(*outDir))
        throw qs::FileError(QStringLiteral("Couldn't make the folder “%1”.").arg(*outDir));

    // These settings come before the first build(), so the pages are all constructed under the
    // same look and motion state.
    qs::applyApplicationLook();
    qs::setMotionFrozen(true);
    qs::setReduceMotionOverride(false);
    for (const QString &name : a.positional) {
        std::unique_ptr<QWidget> page = findSheet(name)->build();
        // Shown off screen, so layouts, polish and sizes are those of a real window.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        page->adjustSize();
        QApplication::processEvents();
        // A page whose height depends on its width keeps the width adjustSize gave it and takes
        // the matching height. The events are processed again afterwards so the new size reaches
        // the children before the picture is taken.
        if (page->hasHeightForWidth())
            page->resize(page->width(), page->heightForWidth(page->width()));
        QApplication::processEvents();
        for (const double ratio : {1.0, 2.0}) {
            const QString file = QDir(*outDir).filePath(ratio == 1 ? name + QStringLiteral(".png")
                                                                   : name + QStringLiteral("@2x.png"));
            writePng(qs::widgetPicture(*page, ratio), file);
            qsdev::out() << "wrote " << file << '\n';
        }
    }
    return 0;
}

std::optional<qs::ScreenshotRenderer::Entry> findScreen(const QString &name)
{
    // The match is moved out of the list being walked and returned by value, so the result doesn't
    // depend on how long that list lives.
    for (qs::ScreenshotRenderer::Entry &entry : qs::ScreenshotRenderer::catalog())
        if (entry.name == name)
            return std::move(entry);
    return std::nullopt;
}

// A screen of the screenshot catalogue in a real window, at its catalogue size.
int viewScreen(const qs::ScreenshotRenderer::Entry &screen)
{
    qs::applyApplicationLook();
    std::unique_ptr<QWidget> window;
    try {
        window = screen.make();
    } catch (const qs::QsError &error) {
        // Only a QsError becomes a message and status 1; other exceptions pass on to the caller.
        qsdev::err() << "qsdev view: " << error.message() << '\n';
        return 1;
    }
    window->setWindowFlags(Qt::Window);
    window->setWindowTitle(QStringLiteral("qsdev view %1").arg(screen.name));
    const int width = screen.size.width();
    // For a ScreenHost the height is measured on the view inside it, otherwise on the window
    // itself. In both cases the window is what gets resized.
    const auto *host = dynamic_cast<qs::ScreenHost *>(window.get());
    QWidget &view = host ? *host->view() : *window;
    const int height =
        screen.size.height() > 0 ? screen.size.height() : qs::ScreenshotRenderer::fitHeight(view, width);
    window->resize(width, height);
    window->show();
    return QApplication::exec();
}

// "qsdev view NAME ARGS...": a screen opened on what the arguments name.
int runViewer(const qsdev::Viewer &viewer, const QStringList &args)
{
    qs::applyApplicationLook();
    QString error;
    // A null window is the sign of failure, and the viewer explains it through the error argument.
    std::unique_ptr<QWidget> window = viewer.open(args, error);
    if (!window) {
        qsdev::err() << "qsdev view " << viewer.name << ": " << error << ".\n";
        return 1;
    }
    window->setWindowTitle(QStringLiteral("qsdev view %1 %2").arg(viewer.name, args.join(u' ')));
    window->show();
    return QApplication::exec();
}

int runView(const QStringList &args)
{
    qsdev::Args a(args);
    // Viewers come before the check for exactly one name because they take arguments of their own:
    // “lecture FOLDER” has two positionals and would be refused below.
    if (!a.malformed && !a.positional.isEmpty())
        for (const qsdev::Viewer &viewer : qsdev::viewers())
            if (viewer.name == a.positional.at(0))
                return runViewer(viewer, a.positional.mid(1));
    const bool live = a.flag(QStringLiteral("live"));
    if (a.malformed || a.positional.size() != 1)
        return qsdev::usageError(QStringLiteral("view"));
    const qsdev::Sheet *sheet = findSheet(a.positional.at(0));
    if (!sheet) {
        if (const std::optional<qs::ScreenshotRenderer::Entry> screen = findScreen(a.positional.at(0)))
            return viewScreen(*screen);
        qsdev::err() << "qsdev view: no sheet or screen “" << a.positional.at(0)
                     << "”; try “qsdev sheet --list”.\n";
        return 2;
    }
    // Refused outright, since falling back to build() would show a still page to someone who asked
    // for a live one.
    if (live && !sheet->view) {
        qsdev::err() << "qsdev view: the sheet “" << sheet->name << "” has no live form.\n";
        return 2;
    }
    qs::applyApplicationLook();
    QScrollArea window;
    window.setWindowTitle(QStringLiteral("qsdev view %1%2").arg(sheet->name, live ? QStringLiteral(" --live") : QString()));
    // The scroll area takes ownership, hence release(). A sheet with a view function uses it even
    // without --live, which then passes false.
    window.setWidget((sheet->view ? sheet->view(live) : sheet->build()).release());
    window.setWidgetResizable(false);
    // The window is 24 pixels larger than the page's hint each way, up to 1400 by 900. A hint of
    // 600 by 1200 gives 624 by 900, and the page scrolls vertically.
    window.resize(std::min(window.widget()->sizeHint().width() + 24, 1400),
                  std::min(window.widget()->sizeHint().height() + 24, 900));
    window.show();
    return QApplication::exec();
}

static qsdev::Registration sheet{
    {QStringLiteral("sheet"), QStringLiteral("NAME... --out DIR | --list"),
     QStringLiteral("render component sheets to NAME.png and NAME@2x.png, offscreen, motion frozen"),
     qsdev::AppKind::OffscreenWidgets, runSheet}};
static qsdev::Registration view{{QStringLiteral("view"), QStringLiteral("NAME [--live] | lecture FOLDER"),
                                 QStringLiteral("open a component sheet, a screenshot screen or a screen on a lecture folder in a window for manual checks"),
                                 qsdev::AppKind::Widgets, runView}};

} // namespace
