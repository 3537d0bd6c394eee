#pragma once

#include <QWidget>

namespace qs {

// Layers one over the other, each filling the whole widget, the first at the
// bottom; a layer's own layout places what it holds.
class LayeredScreen : public QWidget {
    Q_OBJECT
public:
    explicit LayeredScreen(QList<QWidget *> layers, QWidget *parent = nullptr);

    // A transparent layer holding widget at the top-trailing corner, margin apart.
    static QWidget *topTrailing(QWidget *widget, int margin);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> layers_;
};

} // namespace qs
