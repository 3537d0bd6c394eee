#pragma once

#include <QWidget>

namespace qs {

// One capsule per step, the current one long and accent; read as "Step n of m".
class StepDots : public QWidget {
    Q_OBJECT
public:
    StepDots(int current, int count, QWidget *parent = nullptr);

    int current() const { return current_; }
    void setCurrent(int current);
    // Each dot's place, for its width and colour.
    QRectF dotRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int current_;
    int count_;
};

} // namespace qs
