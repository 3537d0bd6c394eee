#pragma once

#include <QAbstractButton>

#include <functional>

namespace qs {

// The capsule back link at the top of the class screens: a chevron and the
// title of where it leads. Runs its action on click, Ctrl+[ and Alt+Left.
class BackButton : public QAbstractButton {
    Q_OBJECT
public:
    BackButton(QString title, std::function<void()> action, QWidget *parent = nullptr);

    QString title() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    double labelWidth() const;

    std::function<void()> action_;
};

} // namespace qs
