/*
 * Builds shared parts for pages: a header with an optional trailing widget, a centred empty state
 * and a scrolling area around a lazy grid. Each part sets up its layout once and hands its widgets
 * to Qt parents, which delete them. gridScrollArea lets the caller make the grid, then tells the
 * grid which scroll area holds it.
 */
#include "ui/library/index_parts.h"

#include "design/color_token.h"
#include "ui/kit/text_label.h"
#include "ui/library/lazy_grid.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

namespace {

class LargeSymbol : public QWidget {
public:
    LargeSymbol(Symbol symbol, QWidget *parent) : QWidget(parent), symbol_(symbol)
    {
        // Rounded up to whole pixels, so the square isn't smaller than the symbol.
        const int side = int(std::ceil(symbolSide(28)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSymbol(painter, symbol_, SymbolWeight::medium, QRectF(rect()), Palette::ink());
    }

private:
    Symbol symbol_;
};

} // namespace

PageHeader::PageHeader(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(32, 32, 32, 24);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new TextLabel(title, TypeStyle::h1, ColorToken::ink, this);
    title_->setHeading(true);
    texts->addWidget(title_);
    subtitle_ = new TextLabel(subtitle, TypeStyle::small, ColorToken::muted, this);
    subtitle_->setWrap(TextBlock::Wrap::singleLine);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    // trailing may be null. If given, the header becomes its parent and so deletes it.
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

IndexEmpty::IndexEmpty(Symbol symbol, const QString &title, const QString &message, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    // The equal stretches here and at the end keep the group centred in height.
    column->addStretch(1);
    column->addWidget(new LargeSymbol(symbol, this), 0, Qt::AlignHCenter);
    title_ = new TextLabel(title, TypeStyle::h3, ColorToken::ink, this);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);
    auto *text = new TextLabel(message, TypeStyle::body, ColorToken::muted, this);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
}

QScrollArea *gridScrollArea(QWidget *parent, const std::function<LazyGrid *(QWidget *inner)> &makeGrid)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(32, 0, 32, 32);
    // makeGrid must return a grid and not null, as it is used straight away.
    LazyGrid *grid = makeGrid(inner);
    list->addWidget(grid);
    // Takes the spare height, so a short grid stays at the top.
    list->addStretch(1);
    scroll->setWidget(inner);
    // Comes last, when the grid already sits inside the scroll area.
    grid->setScrollArea(scroll);
    return scroll;
}

} // namespace qs
