#include "command.h"
#include "sheet.h"

#include "design/font_registry.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "platform/qs_error.h"
#include "ui/kit/animator.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyleFactory>

#include <cmath>

namespace {

const qsdev::Sheet *findSheet(const QString &name)
{
    for (const qsdev::Sheet &sheet : qsdev::sheets())
        if (sheet.name == name)
            return &sheet;
    return nullptr;
}

// The application's look: Fusion with the light palette, fonts registered.
void prepareApplication()
{
    qs::FontRegistry::registerAll();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::palette();
    qs::applyWindowBackground(palette);
    QApplication::setPalette(palette);
}

QImage renderPage(QWidget &page, double ratio)
{
    const QSize size = page.size();
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    qs::paintWindowBackground(painter, QRectF(QPointF(0, 0), size));
    page.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

void writePng(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw qs::FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        throw qs::FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        throw qs::FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, file.errorString()));
}

int runSheet(const QStringList &args)
{
    qsdev::Args a(args);
    const bool list = a.flag(QStringLiteral("list"));
    const auto outDir = a.option(QStringLiteral("out"));
    if (a.malformed)
        return qsdev::usageError(QStringLiteral("sheet"));
    if (list) {
        if (outDir || !a.positional.isEmpty())
            return qsdev::usageError(QStringLiteral("sheet"));
        for (const qsdev::Sheet &sheet : qsdev::sheets())
            qsdev::out() << sheet.name << "  " << sheet.summary << '\n';
        return 0;
    }
    if (!outDir || a.positional.isEmpty())
        return qsdev::usageError(QStringLiteral("sheet"));
    for (const QString &name : a.positional)
        if (!findSheet(name)) {
            qsdev::err() << "qsdev sheet: no sheet “" << name << "”; try “qsdev sheet --list”.\n";
            return 2;
        }
    if (!QDir().mkpath(*outDir))
        throw qs::FileError(QStringLiteral("Couldn't make the folder “%1”.").arg(*outDir));

    prepareApplication();
    qs::setMotionFrozen(true);
    qs::setReduceMotionOverride(false);
    for (const QString &name : a.positional) {
        std::unique_ptr<QWidget> page = findSheet(name)->build();
        // Shown off screen, so layouts, polish and sizes are those of a real window.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        page->adjustSize();
        QApplication::processEvents();
        if (page->hasHeightForWidth())
            page->resize(page->width(), page->heightForWidth(page->width()));
        QApplication::processEvents();
        for (const double ratio : {1.0, 2.0}) {
            const QString file = QDir(*outDir).filePath(ratio == 1 ? name + QStringLiteral(".png")
                                                                   : name + QStringLiteral("@2x.png"));
            writePng(renderPage(*page, ratio), file);
            qsdev::out() << "wrote " << file << '\n';
        }
    }
    return 0;
}

// "qsdev view NAME ARGS...": a screen opened on what the arguments name.
int runViewer(const qsdev::Viewer &viewer, const QStringList &args)
{
    prepareApplication();
    QString error;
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
    if (!a.malformed && !a.positional.isEmpty())
        for (const qsdev::Viewer &viewer : qsdev::viewers())
            if (viewer.name == a.positional.at(0))
                return runViewer(viewer, a.positional.mid(1));
    if (a.malformed || a.positional.size() != 1)
        return qsdev::usageError(QStringLiteral("view"));
    const qsdev::Sheet *sheet = findSheet(a.positional.at(0));
    if (!sheet) {
        qsdev::err() << "qsdev view: no sheet “" << a.positional.at(0) << "”; try “qsdev sheet --list”.\n";
        return 2;
    }
    prepareApplication();
    QScrollArea window;
    window.setWindowTitle(QStringLiteral("qsdev view %1").arg(sheet->name));
    window.setWidget(sheet->build().release());
    window.setWidgetResizable(false);
    window.resize(std::min(window.widget()->sizeHint().width() + 24, 1400),
                  std::min(window.widget()->sizeHint().height() + 24, 900));
    window.show();
    return QApplication::exec();
}

static qsdev::Registration sheet{
    {QStringLiteral("sheet"), QStringLiteral("NAME... --out DIR | --list"),
     QStringLiteral("render component sheets to NAME.png and NAME@2x.png, offscreen, motion frozen"),
     qsdev::AppKind::OffscreenWidgets, runSheet}};
static qsdev::Registration view{{QStringLiteral("view"), QStringLiteral("NAME | lecture FOLDER"),
                                 QStringLiteral("open a component sheet, or a screen on a lecture folder, in a window for manual checks"),
                                 qsdev::AppKind::Widgets, runView}};

} // namespace
