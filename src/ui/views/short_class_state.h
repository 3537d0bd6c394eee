#pragma once

#include <QWidget>

namespace qs {

class TextLabel;

struct ShortClassTexts {
    static inline const QString title = QStringLiteral("Too short for reels");
};

namespace ShortClassPresenter {
// Whole seconds, truncated toward zero; 0 for a length that is not finite or negative.
long long wholeSeconds(double duration);
// "Reels need at least a minute of teaching. This class is 52 seconds, so we
// made notes and captions only." ("1 second" in the singular).
QString explanation(double duration);
} // namespace ShortClassPresenter

// The card the reels tabs show for a class under a minute: a timer disc, the
// title and a centred explanation, as wide as it is given.
class VeryShortReelsState : public QWidget {
    Q_OBJECT
public:
    explicit VeryShortReelsState(double duration, QWidget *parent = nullptr);
    TextLabel *explanationLabel() const { return explanation_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLabel *explanation_;
};

} // namespace qs
