#pragma once

#include "design/color_token.h"
#include "ui/kit/baseline.h"
#include "ui/kit/symbol.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace qs {

// The small capsule label: an optional dot and symbol, then one line of text,
// in a tone. It keeps its ideal size and never stretches or truncates.
class Chip : public QWidget, public BaselineProvider {
    Q_OBJECT
public:
    enum class Tone { neutral, highlight, accent, inverted };

    // The colours of a tone; no outline colour means no outline.
    struct ToneColors {
        ColorToken text;
        ColorToken fill;
        std::optional<ColorToken> outline;
        double outlineWidth;
    };
    static ToneColors toneColors(Tone tone);

    // Everything a chip shows.
    struct Content {
        QString text;
        std::optional<Symbol> symbol;
        Tone tone = Tone::neutral;
        std::optional<QColor> dot;
        std::optional<QColor> iconTint;
        std::optional<QColor> borderTint;
        friend bool operator==(const Content &, const Content &) = default;
    };

    struct Outline {
        QColor color;
        double width;
        friend bool operator==(const Outline &, const Outline &) = default;
    };
    // The border tint, else the tone's outline; an inverted chip has none.
    static Outline outline(const Content &content);
    // The icon tint, else the tone's text colour.
    static QColor symbolColor(const Content &content);

    // The chip's size and its drawing at topLeft, for views that paint chips
    // themselves.
    static QSizeF measure(const Content &content, double typeScale);
    static void paint(QPainter &painter, const Content &content, const QPointF &topLeft, double typeScale);

    explicit Chip(Content content, QWidget *parent = nullptr);
    explicit Chip(const QString &text, std::optional<Symbol> symbol = std::nullopt, Tone tone = Tone::neutral,
                  std::optional<QColor> dot = std::nullopt, std::optional<QColor> iconTint = std::nullopt,
                  std::optional<QColor> borderTint = std::nullopt, QWidget *parent = nullptr);

    const Content &content() const { return content_; }
    void setContent(const Content &content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double firstBaseline() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    Content content_;
};

} // namespace qs
