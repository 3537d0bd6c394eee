#pragma once

#include "ui/kit/baseline.h"
#include "ui/kit/button_style.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>

#include <optional>

namespace qs {

// What the primary and secondary buttons share: a title with an optional
// leading symbol in a capsule of the control size's geometry, a hover flag
// from the pointer entering and leaving, and a hit area of the capsule alone.
class InkButton : public QAbstractButton, public BaselineProvider {
    Q_OBJECT
public:
    void setTitle(const QString &title);
    QString title() const { return text(); }
    void setSymbol(std::optional<Symbol> symbol);
    std::optional<Symbol> symbol() const { return symbol_; }
    ControlSize controlSize() const { return size_; }
    ButtonGeometry capsuleGeometry() const { return buttonGeometry(size_); }
    bool isHovered() const { return hovered_; }
    // A stretched button widens its capsule to the width it is given, the
    // label centred; otherwise the capsule keeps the label's width.
    void setStretched(bool stretched);
    bool isStretched() const { return stretched_; }

    // The capsule at rest, in widget coordinates.
    QRectF faceRect() const;
    // The label's width: the symbol and its gap (only with a symbol), the title.
    double labelWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double firstBaseline() const override;

protected:
    InkButton(const QString &title, std::optional<Symbol> symbol, ControlSize size, QWidget *parent);

    // Room kept around the capsule for a shadow and the face's travel.
    virtual QMarginsF faceMargins() const { return {}; }
    // Called whenever hover, press or the enabled flag may have changed.
    virtual void stateChanged() {}

    void paintLabel(QPainter &painter, const QRectF &face, const QColor &color) const;

    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;
    double symbolBox() const;

    std::optional<Symbol> symbol_;
    ControlSize size_;
    bool hovered_ = false;
    bool stretched_ = false;
};

} // namespace qs
