#pragma once

#include "design/color_token.h"
#include "design/type_style.h"

#include <QPointer>
#include <QWidget>

namespace qs {

class IconButton;
class ItemPlayer;
class MoviePlayer;
class Playback;
class Scrubber;

// A time such as "16:52" whose digits each take the width of the widest
// digit, so the text does not shift while it counts.
class TimeText : public QWidget {
    Q_OBJECT
public:
    TimeText(TypeStyle style, ColorToken color, QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    void setText(const QString &text);
    // The width of text drawn this way.
    static double width(const QString &text, const QFont &font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;

    TypeStyle style_;
    ColorToken color_;
    QString text_;
};

// Shows what a Playback plays. With inline controls a row under the picture
// holds play or pause, the position, a scrubber and the length, all in the
// time of the item playing; without them the view ignores the mouse, so
// clicks go to what lies behind it. The picture comes from an ItemPlayer;
// without one the picture stays black.
class MoviePlayerView : public QWidget {
    Q_OBJECT
public:
    enum class Controls { none, inline_ };

    MoviePlayerView(Playback &playback, ItemPlayer *picture, Controls controls, QWidget *parent = nullptr);

    Controls controls() const { return controls_; }
    MoviePlayer *picture() const { return picture_; }
    // None without controls.
    IconButton *playButton() const { return play_; }
    TimeText *positionText() const { return position_; }
    Scrubber *scrubber() const { return scrubber_; }
    TimeText *lengthText() const { return length_; }

    // The length of the item on screen: the item's own, else the edit
    // timeline's, else 0.
    double length() const;
    // Reads the player again.
    void refresh();

private:
    void togglePlay();
    void seek(double t);
    void followItem();

    Playback &playback_;
    QPointer<ItemPlayer> source_;
    Controls controls_;
    MoviePlayer *picture_;
    IconButton *play_ = nullptr;
    TimeText *position_ = nullptr;
    Scrubber *scrubber_ = nullptr;
    TimeText *length_ = nullptr;
    QMetaObject::Connection ended_;
};

} // namespace qs
