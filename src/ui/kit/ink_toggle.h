#pragma once

#include "ui/kit/animator.h"
#include "ui/kit/baseline.h"

#include <QAbstractButton>

namespace qs {

// A toggle row: its label on the left, the ink switch on the right, the whole
// row (label and gap too) one hit area. The value reads "On" or "Off".
class InkToggle : public QAbstractButton, public BaselineProvider {
    Q_OBJECT
public:
    explicit InkToggle(const QString &label, bool on = false, QWidget *parent = nullptr);

    double knobPosition() const { return knob_.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double firstBaseline() const override;

protected:
    void checkStateSet() override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    QFont labelFont() const;

    Animator knob_;
};

} // namespace qs
