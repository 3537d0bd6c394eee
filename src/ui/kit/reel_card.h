#pragma once

#include "ui/kit/media_card.h"

#include <QStringList>

namespace qs {

// The card's own keep state; screens map a reel's keep decision onto it.
enum class ReelKeepState { undecided, kept, discarded };

// A 9:16 reel as it will look exported: its picture, length, title box,
// the caption page around the spoken word, the play badge while not playing
// and the keep state in border and veil. Every inner measure follows W.
class ReelCard : public MediaCard {
    Q_OBJECT
public:
    struct Content {
        QString duration;
        QStringList captionWords;
        int currentWord = 0;
        std::optional<QString> titleCard;
        bool isPlaying = false;
        ReelKeepState state = ReelKeepState::undecided;
        friend bool operator==(const Content &, const Content &) = default;
    };

    static constexpr int kCaptionPage = 4;
    static constexpr double kAspect = 0.5625;

    // The border of a keep state: accent 3 wide when kept, else ink 2 wide.
    struct Border {
        QColor color;
        double width;
        friend bool operator==(const Border &, const Border &) = default;
    };
    static Border border(ReelKeepState state);
    // The veil's opacity over the whole card: 0.7 when discarded, else none.
    static double veilOpacity(ReelKeepState state);
    // "Reel, <duration>. Caption: <every word>".
    static QString accessibleLabel(const Content &content);
    static QFont titleFont(double width);
    static double captionFontSize(double width) { return width * 0.105; }

    ReelCard(Content content, QWidget *frame, QWidget *parent = nullptr);

    const Content &content() const { return content_; }
    void setContent(const Content &content);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    QRectF faceIn(const QRectF &space) const override;
    QRectF pictureRect(const QRectF &face) const override { return face; }
    void paintOverlay(QPainter &painter, const QRectF &face) const override;

private:
    Content content_;
};

} // namespace qs
