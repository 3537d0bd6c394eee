/*
 * Opens real PDF files, written on the spot, in the preview and checks what survives when the file
 * is replaced: the page being read, the zoom, or the loaded document itself. The file on disk and
 * the revision number are changed separately, as a new revision is what makes the preview load
 * again. Page numbers count from zero, and the event loop runs after a jump or reload before the
 * state is read.
 */
#include "ui/lecture/pdf_preview.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::PDFPreview;
using qs::PDFZoom;

// The painter is destroyed before the writer, so the document is finished when this returns. A
// page break goes in before each page but the first: 5 pages take 4 breaks.
void writePDF(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(i + 1));
    }
}

// Replaces the file the way the notes are written again: a new file renamed over it.
void rewritePDF(const QString &path, int pages)
{
    const QString next = path + QStringLiteral(".new");
    writePDF(next, pages);
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(path);
    QFile::rename(next, path);
}

struct PreviewRig {
    explicit PreviewRig(int pages)
    {
        path = dir.filePath(QStringLiteral("notes.pdf"));
        // With 0 pages no file is written and the preview gets a path to nothing.
        if (pages > 0)
            writePDF(path, pages);
        preview = std::make_unique<PDFPreview>(path, 0, zoom);
        preview->resize(600, 500);
        preview->show();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QString path;
    // Shared with the preview, so a test can still ask the zoom after the preview is gone.
    std::shared_ptr<PDFZoom> zoom = std::make_shared<PDFZoom>();
    std::unique_ptr<PDFPreview> preview;
};

TEST(PDFPreview, AReaderOnPageThreeStaysThereWhenTheNotesAreWrittenAgain)
{
    PreviewRig rig(5);
    ASSERT_EQ(rig.preview->loadedRevision(), 0);
    ASSERT_EQ(rig.preview->pageCount(), 5);
    EXPECT_EQ(rig.zoom->view, rig.preview->view());
    rig.preview->view()->pageNavigator()->jump(3, QPointF(), 0);
    PreviewRig::settle();
    ASSERT_EQ(rig.preview->currentPage(), 3);

    rewritePDF(rig.path, 5);
    rig.preview->setRevision(1);
    PreviewRig::settle();
    EXPECT_EQ(rig.preview->loadedRevision(), 1);
    EXPECT_EQ(rig.preview->currentPage(), 3);
}

TEST(PDFPreview, ThePageFollowsScrollingByHand)
{
    PreviewRig rig(5);
    QScrollBar *bar = rig.preview->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Half way down: the third page or later.
    bar->setValue(bar->maximum() / 2);
    PreviewRig::settle();
    // The exact page depends on the layout, so it is read here and compared with itself after the
    // reload.
    const int page = rig.preview->currentPage();
    EXPECT_GE(page, 2);
    rewritePDF(rig.path, 5);
    rig.preview->setRevision(1);
    PreviewRig::settle();
    EXPECT_EQ(rig.preview->currentPage(), page);
}

TEST(PDFPreview, AShorterFileAsksNoJump)
{
    PreviewRig rig(5);
    rig.preview->view()->pageNavigator()->jump(3, QPointF(), 0);
    PreviewRig::settle();
    // Attached after the jump to page 3, so it records only what the reload causes.
    QSignalSpy jumped(rig.preview->view()->pageNavigator(), &QPdfPageNavigator::jumped);
    // Only pages 0 and 1 remain, so the remembered page 3 no longer exists.
    rewritePDF(rig.path, 2);
    rig.preview->setRevision(1);
    PreviewRig::settle();
    EXPECT_EQ(rig.preview->pageCount(), 2);
    // The view itself goes back to the start of a new document; the preview asks for nothing more.
    for (const QList<QVariant> &arguments : jumped)
        EXPECT_EQ(arguments.at(0).value<QPdfLink>().page(), 0);
    EXPECT_EQ(rig.preview->currentPage(), 0);
}

TEST(PDFPreview, AnUnchangedRevisionKeepsTheDocumentAndTheZoom)
{
    PreviewRig rig(3);
    rig.zoom->zoomIn();
    const double zoomed = rig.preview->view()->zoomFactor();
    QSignalSpy loads(rig.preview->document(), &QPdfDocument::statusChanged);
    rewritePDF(rig.path, 1);
    // 0 is the revision already loaded. The file now has one page, so a count of 3 shows that the
    // old document was kept.
    rig.preview->setRevision(0);
    PreviewRig::settle();
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(rig.preview->pageCount(), 3);
    EXPECT_EQ(rig.preview->view()->zoomFactor(), zoomed);
    EXPECT_EQ(rig.preview->view()->zoomMode(), QPdfView::ZoomMode::Custom);
}

TEST(PDFPreview, AMissingFileGivesAnEmptyViewAndTheZoomOutlivesNothing)
{
    PreviewRig rig(0);
    EXPECT_EQ(rig.preview->loadedRevision(), 0);
    EXPECT_EQ(rig.preview->pageCount(), 0);
    EXPECT_EQ(rig.preview->currentPage(), 0);
    rig.preview.reset();
    EXPECT_FALSE(rig.zoom->view);
    rig.zoom->zoomIn(); // nothing to reach
}

} // namespace
