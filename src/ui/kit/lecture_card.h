#pragma once

#include "ui/kit/media_card.h"
#include "ui/kit/status_chip.h"

#include <optional>
#include <vector>

namespace qs {

// The tile of one class: the picture 1.6 : 1 on top with its length and an
// optional progress bar, then the title (two lines always kept), a subtitle
// line and the status chips. Callers that want it clickable wrap it.
class LectureCard : public MediaCard {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString subtitle;
        QString duration;
        std::vector<StatusChip::Status> statuses;
        std::optional<double> progress;
        friend bool operator==(const Content &, const Content &) = default;
    };

    static constexpr double kPictureAspect = 1.6;
    static constexpr double kPadding = 16;
    static constexpr double kProgressHeight = 5;
    static constexpr double kRule = 2;

    // Title, subtitle, duration and the chips' texts, as one item.
    static QString accessibleLabel(const Content &content);
    // The width a card needs to show these chips whole (chips never shrink); 0 for none.
    static int widthForChips(const std::vector<StatusChip::Status> &statuses, double scale);

    LectureCard(Content content, QWidget *thumbnail, QWidget *parent = nullptr);

    const Content &content() const { return content_; }
    void setContent(const Content &content);
    // The title's lines as drawn at the card's width: at most two.
    QStringList titleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    QRectF pictureRect(const QRectF &face) const override;
    void paintOverlay(QPainter &painter, const QRectF &face) const override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;
    double textBlockHeight() const;


    Content content_;
    struct Wrapped {
        QString title;
        QFont font;
        double width = -1;
        QStringList lines;
    };
    mutable Wrapped wrapped_;
};

} // namespace qs
