#pragma once

#include "design/color_token.h"
#include "design/type_style.h"
#include "ui/kit/baseline.h"
#include "ui/kit/text_block.h"

#include <QWidget>

namespace qs {

// Plain text in a type style and colour, painted by the kit: wraps to as many
// lines as it needs (heightForWidth) or stays on one line, elided. Assistive
// technology reads it as its text, or as a heading.
class TextLabel : public QWidget, public BaselineProvider {
    Q_OBJECT
public:
    TextLabel(const QString &text, TypeStyle style, ColorToken color, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    // Sets the text only when it differs.
    void setText(const QString &text);
    void setColor(ColorToken color);
    void setWrap(TextBlock::Wrap wrap);
    void setAlignment(Qt::Alignment alignment);
    // At most this wide in its ideal size; it wraps beyond.
    void setMaximumTextWidth(double width);
    void setHeading(bool heading);

    TypeStyle style() const { return style_; }
    ColorToken color() const { return color_; }
    TextBlock block() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    double firstBaseline() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString text_;
    TypeStyle style_;
    ColorToken color_;
    TextBlock::Wrap wrap_ = TextBlock::Wrap::wrap;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double maximumTextWidth_ = 0;
};

} // namespace qs
