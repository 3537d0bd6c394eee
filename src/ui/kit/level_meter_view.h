#pragma once

#include "design/color_token.h"

#include <QWidget>

namespace qs {

// The level meter: a row of small bars lit up to a microphone level from 0 to
// 1; bars above 0.82 of the row light in danger. It draws no animation of its
// own. (qs::LevelMeter is the app model's microphone meter.)
class LevelMeterView : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeterView(double level = 0, int bars = 10, QWidget *parent = nullptr);

    // The colour of bar index of bars at level: lit (f = index / bars below
    // level) in success, or danger above 0.82; else line. A level that is not
    // finite lights nothing.
    static ColorToken barColor(int index, int bars, double level);
    // level × 100 cut toward zero, then " percent"; not finite reads 0.
    static QString spokenValue(double level);

    double level() const { return level_; }
    void setLevel(double level);
    int bars() const { return bars_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double level_;
    int bars_;
};

} // namespace qs
