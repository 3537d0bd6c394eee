#pragma once

#include "ui/kit/baseline.h"

#include <QAbstractButton>

namespace qs {

// Underlined ink text in smallSemibold, the line in accent; it fades while
// pressed. Its hit area is its own rectangle.
class LinkButton : public QAbstractButton, public BaselineProvider {
    Q_OBJECT
public:
    explicit LinkButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double firstBaseline() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
};

} // namespace qs
