#pragma once

#include "design/color_token.h"

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace qs {

// A column of widgets on an ink-bordered fill, the border drawn inside its edge.
class InkBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        double cornerRadius = 18;
        double lineWidth = 2;
        QColor stroke;
    };
    // The settings box: surface, radius 18, a 2-point ink border.
    static Look standard();

    InkBox(Look look, QMargins padding, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return column_; }
    const Look &look() const { return look_; }
    void setLook(const Look &look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QVBoxLayout *column_;
};

} // namespace qs
