#pragma once

#include "design/color_token.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>

namespace qs {

// A round button showing one symbol, its label as tooltip and accessible name.
// The circle darkens while hovered and more while pressed; bordered draws a
// 2-point ink ring. Only the circle answers clicks.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(Symbol symbol, const QString &label, bool bordered = true, double diameter = 32,
               QWidget *parent = nullptr);

    Symbol symbol() const { return symbol_; }
    void setSymbol(Symbol symbol);
    void setLabel(const QString &label);
    QString label() const { return accessibleName(); }
    bool bordered() const { return bordered_; }
    double diameter() const { return diameter_; }
    bool isHovered() const { return hovered_; }
    ColorToken fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol symbol_;
    bool bordered_;
    double diameter_;
    bool hovered_ = false;
};

} // namespace qs
