#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

namespace qs {

// A PDF document in memory, drawn with cairo. Text is shaped by Pango with
// only the given font files (never a face of the system), and every glyph run
// keeps the text it stands for, so the PDF can be searched and copied even
// where shaping reorders or joins letters. Units are points, origin top left.
class PdfPainter {
public:
    // Throws FileError when the document cannot be made.
    PdfPainter(QSizeF page, const QStringList &fontFiles, const QString &title, const QString &creator);
    ~PdfPainter();
    PdfPainter(const PdfPainter &) = delete;
    PdfPainter &operator=(const PdfPainter &) = delete;

    // radius: the corners' radius, held to half the shorter side.
    void fill(QRectF rect, QColor color, double radius = 0);
    void fillEllipse(QRectF rect, QColor color);
    void stroke(QRectF rect, QColor color, double lineWidth, double radius = 0);
    // One line of text whose baseline starts at `baseline`; with AlignRight it
    // ends at baseline.x() + width instead. Family, weight, size and absolute
    // letter-spacing come from the font.
    void text(const QString &line, const QFont &font, QColor color, QPointF baseline, Qt::Alignment alignment,
              double width);
    // A JPEG picture stretched over rect, embedded as it is. False when it cannot be decoded.
    bool jpeg(const QByteArray &bytes, QRectF rect);
    void endPage();
    // Ends the document; throws FileError when anything failed.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace qs
