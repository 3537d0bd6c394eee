#pragma once

#include "ui/kit/symbol.h"

#include <QToolButton>

#include <optional>

class QMenu;

namespace qs {

// A capsule drop-down button opening the caller's menu: an optional symbol,
// the title on one line and a chevron. It hugs its title, or with fill takes
// the width offered and pushes the chevron to the right edge.
class PillMenu : public QToolButton {
    Q_OBJECT
public:
    PillMenu(const QString &title, std::optional<Symbol> symbol, bool fill, QMenu *menu, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    bool fills() const { return fill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    double contentWidth(bool withTitle) const;

    std::optional<Symbol> symbol_;
    bool fill_;
};

// The round ellipsis button in a card's corner, opening the caller's menu.
class CardMenu : public QToolButton {
    Q_OBJECT
public:
    CardMenu(const QString &label, QMenu *menu, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qs
