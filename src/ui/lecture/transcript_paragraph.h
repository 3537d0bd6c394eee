#pragma once

#include "design/type_style.h"
#include "library/lecture.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace qs {

// The texts and styles a transcript shows for its words and pauses.
namespace TranscriptText {

// Devanagari for a Hindi word with a code point in U+0900–097F, body otherwise.
TypeStyle wordStyle(CaptionScript script, const QString &text);
// "pause 1.2s": one decimal with a point in any locale.
QString pauseText(double duration);
// The word, then ", filler word" for a filler; a pause reads "Pause, 1.2 seconds".
QString accessibleName(const TranscriptToken &token);
// "Seek to 0:12" for a word; a pause has none.
QString accessibleHint(const TranscriptToken &token);
// "Jump to 0:12".
QString jumpLabel(double start);

} // namespace TranscriptText

// The position in tokens of the word being spoken at position: start ≤
// position < end, found by binary search over the starts (tokens in spoken
// order). A pause is never current, so a position inside one gives none.
std::optional<int> currentToken(const QList<TranscriptToken> &tokens, double position);

// The dashed underline of filler words and of the legend, under a line of
// text whose baseline is at y.
void paintDashedUnderline(QPainter &painter, double left, double right, double baseline, double descent);

// One paragraph of a transcript, painted and hit-tested as one widget: the
// time as a button, then the tokens wrapped like words. Clicks on the time or
// a token ask to seek; the word under the position is highlighted. Each token
// is an accessible child (name, hint, press).
class TranscriptParagraphView : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTimeSpacing = 8;
    static constexpr double kTokenSpacing = 4;
    static constexpr double kLineSpacing = 6;

    TranscriptParagraphView(double start, QList<TranscriptToken> tokens, CaptionScript script,
                            QWidget *parent = nullptr);
    ~TranscriptParagraphView() override;

    double start() const { return start_; }
    const QList<TranscriptToken> &tokens() const { return tokens_; }
    CaptionScript script() const { return script_; }

    // Moves the highlight; answers whether the current token changed (and the
    // paragraph was scheduled for a repaint).
    bool setPosition(double position);
    std::optional<int> current() const { return current_; }

    // Laid out at the widget's width: the time button and each token's box.
    QRectF timeRect() const;
    QRectF tokenRect(int index) const;
    // The token under a point, or none.
    std::optional<int> tokenAt(const QPointF &point) const;

    // Runs the time's or a token's seek, as a click does.
    void activateTime();
    void activateToken(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void seekRequested(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Layout {
        double width = -1;
        double height = 0;
        std::vector<QRectF> rects;
    };
    void measure() const;
    void padCurrent(double width) const;
    const Layout &layoutFor(double width) const;
    const Layout &layout() const { return layoutFor(width()); }
    std::optional<int> hitTarget(const QPointF &point) const; // -1: the time

    double start_;
    QList<TranscriptToken> tokens_;
    CaptionScript script_;
    std::optional<int> current_;
    std::optional<double> position_;
    mutable double scale_ = 1;
    mutable QSizeF timeSize_;
    mutable std::vector<QSizeF> restSizes_; // each token's box when not current
    mutable Layout layout_;
    std::optional<int> pressed_;
};

} // namespace qs
