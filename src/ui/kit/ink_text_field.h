#pragma once

#include <QLineEdit>

namespace qs {

// The single-line field of the screens: frameless text in body ink with 12
// points each side, 36 points high at any type scale, on a surface rounded
// rectangle (radius 12) with a 2-point ink outline.
class InkTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit InkTextField(const QString &text = QString(), QWidget *parent = nullptr);

    static constexpr int kHeight = 36;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyStyle();
};

// The body font at the field's type scale and ink text on a clear ground,
// as the ink-bordered fields draw their own frame.
void applyInkFieldStyle(QLineEdit *field);

} // namespace qs
