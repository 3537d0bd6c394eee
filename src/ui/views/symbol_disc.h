#pragma once

#include "design/color_token.h"
#include "ui/kit/symbol.h"

#include <QWidget>

namespace qs {

// A symbol centred on a filled circle with an ink border inside its edge, as
// the state views show their icon.
class SymbolDisc : public QWidget {
    Q_OBJECT
public:
    SymbolDisc(Symbol symbol, double symbolPoints, int diameter, ColorToken fill, QWidget *parent = nullptr);

    Symbol symbol() const { return symbol_; }
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol symbol_;
    double points_;
    int diameter_;
    ColorToken fill_;
};

} // namespace qs
