#pragma once

#include "design/highlighted_text.h"

#include <QWidget>

namespace qs {

// One line of text on a highlighter band, at the view's type scale; in less
// width than it needs, it is drawn smaller to fit rather than cut off.
class HighlightedLabel : public QWidget {
    Q_OBJECT
public:
    HighlightedLabel(const QString &text, TypeStyle style, double band, QWidget *parent = nullptr);
    const HighlightedText &content() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HighlightedText text_;
};

} // namespace qs
