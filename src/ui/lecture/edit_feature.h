#pragma once

#include "ui/kit/symbol.h"

#include <QString>
#include <QWidget>

namespace qs {

class TextBlock;

// One card of the smart-edit summary: a symbol on a yellow disc, a title and
// a muted detail, on an ink-bordered surface. Painted whole, so the summary
// can dim it.
class EditFeature : public QWidget {
    Q_OBJECT

public:
    EditFeature(Symbol systemImage, const QString &title, const QString &detail, QWidget *parent = nullptr);

    Symbol systemImage() const { return symbol_; }
    const QString &title() const { return title_; }
    const QString &detail() const { return detail_; }
    void setDetail(const QString &detail);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextBlock titleBlock() const;
    TextBlock detailBlock() const;
    double textWidth(double width) const;
    double textHeight(double width) const;

    Symbol symbol_;
    QString title_;
    QString detail_;
    double opacity_ = 1;
};

} // namespace qs
