#pragma once

#include "ui/kit/symbol.h"

#include <QString>
#include <QWidget>

namespace qs {

class TextLabel;

// One card of the smart-edit summary: a symbol on a yellow disc, a title and
// a muted detail, on an ink-bordered surface.
class EditFeature : public QWidget {
    Q_OBJECT

public:
    EditFeature(Symbol systemImage, const QString &title, const QString &detail, QWidget *parent = nullptr);

    Symbol systemImage() const { return symbol_; }
    QString title() const;
    QString detail() const;
    void setDetail(const QString &detail);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol symbol_;
    TextLabel *title_;
    TextLabel *detail_;
};

} // namespace qs
