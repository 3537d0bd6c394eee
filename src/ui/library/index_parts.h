#pragma once

#include "ui/kit/symbol.h"

#include <QWidget>

#include <functional>

class QScrollArea;

class QHBoxLayout;

namespace qs {

class TextLabel;

// The title row of an index page: title and subtitle, then the trailing widget.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(const QString &title, const QString &subtitle, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    TextLabel *titleLabel() const { return title_; }
    TextLabel *subtitleLabel() const { return subtitle_; }

private:
    TextLabel *title_;
    TextLabel *subtitle_;
};

// The message of an index page with nothing to list, in the middle of the free height.
class IndexEmpty : public QWidget {
    Q_OBJECT
public:
    IndexEmpty(Symbol symbol, const QString &title, const QString &message, QWidget *parent = nullptr);
    TextLabel *titleLabel() const { return title_; }

private:
    TextLabel *title_;
};

class LazyGrid;

// A frameless vertical scroll area holding the grid that makeGrid builds in the
// given inner widget, 32 points in from the sides and the bottom; the grid
// learns its scroll area.
QScrollArea *gridScrollArea(QWidget *parent, const std::function<LazyGrid *(QWidget *inner)> &makeGrid);

} // namespace qs
