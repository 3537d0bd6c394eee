#include "ui/lecture/pdf_preview.h"

#include "design/color_token.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qs {

namespace {

// The zoom the view shows: its own factor, or in fit-width mode the one that
// fits the widest page into the viewport.
double shownZoom(const QPdfView &view)
{
    if (view.zoomMode() != QPdfView::ZoomMode::FitToWidth || !view.document())
        return view.zoomFactor();
    double widest = 0;
    for (int i = 0; i < view.document()->pageCount(); ++i)
        widest = std::max(widest, view.document()->pagePointSize(i).width());
    if (widest <= 0)
        return view.zoomFactor();
    const QMargins m = view.documentMargins();
    const double pixels = widest * view.logicalDpiX() / 72.0;
    return std::max(0.01, (view.viewport()->width() - m.left() - m.right()) / pixels);
}

void setZoom(QPdfView *view, double factor)
{
    if (!view)
        return;
    const double next = std::clamp(factor, PDFZoom::kMinimum, PDFZoom::kMaximum);
    view->setZoomMode(QPdfView::ZoomMode::Custom);
    view->setZoomFactor(next);
}

} // namespace

void PDFZoom::zoomIn()
{
    if (view)
        setZoom(view, shownZoom(*view) * kStep);
}

void PDFZoom::zoomOut()
{
    if (view)
        setZoom(view, shownZoom(*view) / kStep);
}

PDFPreview::PDFPreview(QString file, int revision, std::shared_ptr<PDFZoom> zoom, QWidget *parent)
    : QWidget(parent),
      file_(std::move(file)),
      revision_(revision),
      zoom_(std::move(zoom)),
      document_(new QPdfDocument(this)),
      view_(new QPdfView(this))
{
    setAccessibleName(QStringLiteral("Notes PDF"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocumentMargins(QMargins(24, 24, 24, 24));
    view_->setPageSpacing(16);
    view_->setAccessibleName(QStringLiteral("Notes PDF"));
    QColor ground = color(ColorToken::line);
    ground.setAlphaF(0.5);
    QPalette p = view_->palette();
    // The view paints its ground in the dark role; half the line colour over the window.
    QColor mixed = color(ColorToken::background);
    mixed = QColor::fromRgbF(mixed.redF() * 0.5 + ground.redF() * 0.5, mixed.greenF() * 0.5 + ground.greenF() * 0.5,
                             mixed.blueF() * 0.5 + ground.blueF() * 0.5);
    p.setColor(QPalette::Dark, mixed);
    view_->setPalette(p);
    view_->setDocument(document_);
    if (zoom_)
        zoom_->view = view_;
}

PDFPreview::~PDFPreview() = default;

void PDFPreview::setRevision(int revision)
{
    revision_ = revision;
    if (isVisible() && revision_ != loaded_)
        load();
}

int PDFPreview::pageCount() const { return document_->pageCount(); }

int PDFPreview::currentPage() const { return pageAtScroll(); }

void PDFPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (revision_ != loaded_)
        load();
}

int PDFPreview::pageAtScroll() const
{
    // The page whose band (its height and the spacing after it) holds the
    // top of the viewport, in the layout the multi-page view uses.
    if (document_->pageCount() <= 0)
        return 0;
    const double zoom = shownZoom(*view_);
    const double toPixels = zoom * view_->logicalDpiY() / 72.0;
    const int top = view_->verticalScrollBar()->value();
    double y = view_->documentMargins().top();
    for (int i = 0; i < document_->pageCount(); ++i) {
        y += document_->pagePointSize(i).height() * toPixels + view_->pageSpacing();
        if (top < y)
            return i;
    }
    return document_->pageCount() - 1;
}

void PDFPreview::load()
{
    // The page the reader is on, when a document is shown.
    std::optional<int> page;
    if (document_->status() == QPdfDocument::Status::Ready && document_->pageCount() > 0)
        page = pageAtScroll();
    loaded_ = revision_;
    document_->close();
    document_->load(file_);
    // A page the new file does not have is not asked for. The page is asked
    // for now, and again after the view has laid out the new document, which
    // may move it.
    if (!page || *page >= document_->pageCount())
        return;
    const int target = *page;
    view_->pageNavigator()->jump(target, QPointF(), 0);
    const int generation = ++loads_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, target] {
            if (generation == loads_ && target < document_->pageCount())
                view_->pageNavigator()->jump(target, QPointF(), 0);
        },
        Qt::QueuedConnection);
}

} // namespace qs
