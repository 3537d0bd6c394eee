#pragma once

#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"

#include <QPointer>
#include <QWidget>

namespace qs {

// An ink-bordered surface panel around one content widget, which takes the
// card's inner width. Elevated cards stand on a hard shadow (room kept right
// and below); elevated interactive ones lift while hovered (room kept left
// and above) and carry their content with them.
class Card : public QWidget {
    Q_OBJECT
public:
    Card(QWidget *content, double padding = 16, bool elevated = false, bool interactive = false,
         double cornerRadius = 18, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    double padding() const { return padding_; }
    bool elevated() const { return elevated_; }
    bool interactive() const { return interactive_; }
    bool isHovered() const { return shadow_.hovering(); }
    // Where the face is drawn now, relative to its rest place.
    QPointF faceOffset() const;
    // The panel at rest, in widget coordinates.
    QRectF faceRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMarginsF faceMargins() const;
    void placeContent();
    void hoverChanged(bool hovering);

    QPointer<QWidget> content_;
    double padding_;
    bool elevated_;
    bool interactive_;
    double cornerRadius_;
    HardShadowModifier shadow_;
    Animator lift_;
};

} // namespace qs
