#pragma once

#include "design/color_token.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace qs {

// The small pictures drawn over the frames of an edited video: the caption line
// with its spoken word marked, the title card, the speed badge and the pointer
// arrow. Each picture is drawn once into an ARGB32 premultiplied sRGB image and
// kept under a key of what it shows; one Overlays is shared by the threads that
// draw the frames of one video, and every lookup and drawing holds its lock.
class Overlays {
public:
    // The cache is emptied when it holds more than this many pictures, or more
    // than cacheBytes of them (caption lines grow with the video), and a new
    // picture is asked for.
    static constexpr qsizetype cacheLimit = 200;
    static constexpr qint64 cacheBytes = qint64(64) << 20;
    // Card texts are cut to this many user-perceived characters, ending in "…".
    static constexpr qsizetype cardCharacterLimit = 120;
    static inline const QString faceName = QStringLiteral("BricolageGrotesque-ExtraBold");

    Overlays() = default;
    Overlays(const Overlays &) = delete;
    Overlays &operator=(const Overlays &) = delete;

    // words: the line's texts; current: the index of the spoken word (none marked
    // when it is not an index of words); size: the text size in pixels.
    QImage caption(const QStringList &words, qsizetype current, double size, double maximumWidth);
    QImage card(const QString &text, double size, ColorToken fill, double maximumWidth);
    // size: the arrow image's height in pixels; down: a pen stroke is under way.
    QImage pointer(double size, bool down);

    // Greedy row breaking: indexes into widths, a new row when the next width
    // would pass limit; a width over the limit stands alone. One empty row for none.
    static QList<QList<qsizetype>> rows(const QList<double> &widths, double space, double limit);

    // Glyph outlines are made at this pixel size and scaled to the asked size, so
    // fractional text sizes are exact.
    static constexpr int referencePixels = 256;
    // The face texts are set in, at referencePixels (the bold system font when the
    // design face is missing); Devanagari falls back to the design bundle's face.
    static QFont typeface();
    // The typographic width of text in the typeface at size.
    static double textWidth(const QString &text, double size);
    // How many characters of text no installed face can draw.
    static int missingGlyphs(const QString &text);
    // The text a card shows: at most cardCharacterLimit user-perceived characters.
    static QString cardText(const QString &text);
    // "78.0", "43.875": the shortest text that reads back as the number, with a fraction.
    static QString keyNumber(double value);

    qsizetype cachedCount() const;

private:
    template <typename Draw>
    QImage cached(const QString &key, Draw draw);

    mutable std::mutex lock_;
    QHash<QString, QImage> cache_;
    qint64 cachedBytes_ = 0;
};

} // namespace qs
