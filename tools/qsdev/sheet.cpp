/*
 * Keeps the lists of sheets and viewers and supplies the parts that pages are built from. Static
 * registrations append to the lists; a page is then filled from top to bottom, with addSection,
 * addRow and addWide adding to one vertical layout. The state helpers and ReduceMotionCell show
 * widgets in states that would otherwise need a user or a changed setting.
 */
#include "sheet.h"

#include "design/reduce_motion.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qsdev {
namespace {

std::vector<Sheet> &registry()
{
    // Built on first use, because registrations in other source files may run before this file's
    // own statics are initialized.
    static std::vector<Sheet> list;
    return list;
}

constexpr int kLabelWidth = 190;

} // namespace

void addSheet(Sheet sheet) { registry().push_back(std::move(sheet)); }
const std::vector<Sheet> &sheets() { return registry(); }

namespace {
std::vector<Viewer> &viewerRegistry()
{
    static std::vector<Viewer> list;
    return list;
}
} // namespace

void addViewer(Viewer viewer) { viewerRegistry().push_back(std::move(viewer)); }
const std::vector<Viewer> &viewers() { return viewerRegistry(); }

SheetPage::SheetPage(const QString &title, int width) : column_(new QVBoxLayout(this))
{
    setFixedWidth(width);
    column_->setContentsMargins(32, 32, 32, 32);
    column_->setSpacing(14);
    auto *heading = new qs::TextLabel(title, qs::TypeStyle::h1, qs::ColorToken::ink);
    heading->setHeading(true);
    column_->addWidget(heading);
}

void SheetPage::addSection(const QString &title)
{
    column_->addSpacing(12);
    auto *heading = new qs::TextLabel(title, qs::TypeStyle::h3, qs::ColorToken::ink);
    heading->setHeading(true);
    column_->addWidget(heading);
}

void SheetPage::addRow(const QString &label, const QList<QWidget *> &items, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    auto *caption = new qs::TextLabel(label, qs::TypeStyle::caption, qs::ColorToken::muted);
    // One width for the captions lines up the start of the items from row to row.
    caption->setFixedWidth(kLabelWidth);
    row->addWidget(caption, 0, Qt::AlignVCenter);
    for (QWidget *item : items)
        row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column_->addLayout(row);
}

void SheetPage::addWide(const QString &label, QWidget *item, int width)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *caption = new qs::TextLabel(label, qs::TypeStyle::caption, qs::ColorToken::muted);
    caption->setFixedWidth(kLabelWidth);
    row->addWidget(caption, 0, Qt::AlignTop);
    item->setFixedWidth(width);
    row->addWidget(item, 0, Qt::AlignTop);
    row->addStretch(1);
    column_->addLayout(row);
}

void hover(QWidget *widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    // Sent directly, without moving the real pointer. The point is the widget's centre, (100, 20)
    // for 200 by 40, so the widget needs its size first.
    QEnterEvent event(inside, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &event);
}

void press(QAbstractButton *button) { button->setDown(true); }

QWidget *disabled(QWidget *widget)
{
    widget->setEnabled(false);
    return widget;
}

ReduceMotionCell::ReduceMotionCell(std::unique_ptr<QWidget> inner, QWidget *parent)
    : QWidget(parent), inner_(std::move(inner))
{
    // The inner widget is not placed in a layout, so it is given its size here, before it is
    // rendered.
    inner_->resize(inner_->sizeHint());
    setFixedSize(inner_->sizeHint());
}

QSize ReduceMotionCell::sizeHint() const { return inner_->sizeHint(); }

void ReduceMotionCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double ratio = qs::effectivePixelRatio(painter);
    // Counted in device pixels: an inner widget of 100 by 40 at ratio 2 needs 200 by 80. The ratio
    // set on the image lets the widget go on painting in logical units.
    QImage image(inner_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const bool before = qs::reduceMotion();
    qs::setReduceMotionOverride(true);
    inner_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The override isn't tied to one widget, so the value read earlier goes back as soon as the
    // render is done.
    qs::setReduceMotionOverride(before);
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace qsdev
