#pragma once

#include "ui/kit/text_block.h"
#include "ui/settings/sign_in_presenter.h"

#include <QWidget>

#include <limits>

class QPainter;

namespace qs {

// The product's tagline at a point size: the first sentence, then the second
// on a highlight rounded rectangle, 0.3 × size apart; where the two do not fit
// side by side in the width, the second stands under the first.
namespace TaglineArt {
QSizeF size(double points, double width = std::numeric_limits<double>::infinity());
// Draws the tagline centred across rect's width, from its top.
void paint(QPainter &painter, const QRectF &rect, double points);
} // namespace TaglineArt

class TaglineView : public QWidget {
    Q_OBJECT
public:
    explicit TaglineView(double points, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double points_;
};

// The wide card of the sign-in screen: a board in a small window, a reel cut
// from it with a Hinglish caption, the tagline and one line about the product.
// Read as one element.
class Showcase : public QWidget {
    Q_OBJECT
public:
    explicit Showcase(QWidget *parent = nullptr);

    // The illustration's area within the card at the present size.
    QRectF illustrationArea() const;
    ShowcaseGeometry geometry() const { return showcaseGeometry(illustrationArea().size()); }

    QSize sizeHint() const override { return QSize(640, 640); }
    QSize minimumSizeHint() const override { return QSize(520, 360); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextBlock line() const;
    double blockHeight() const;
};

} // namespace qs
