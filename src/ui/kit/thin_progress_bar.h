#pragma once

#include <QColor>
#include <QWidget>

namespace qs {

// A thin capsule track with a fill from the leading edge: never narrower than
// the bar is high, so 0 % shows a dot. It takes the full width offered.
class ThinProgressBar : public QWidget {
    Q_OBJECT
public:
    ThinProgressBar(double value, QColor tint, double height = 4, QWidget *parent = nullptr);

    // width × value clamped to 0…1 (not finite counts as 0), at least height.
    static double fillWidth(double width, double height, double value);
    // value × 100 rounded half away from zero, then " percent"; not finite reads 0.
    static QString spokenValue(double value);

    double value() const { return value_; }
    void setValue(double value);
    void setTint(const QColor &tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double value_;
    QColor tint_;
    double height_;
};

} // namespace qs
