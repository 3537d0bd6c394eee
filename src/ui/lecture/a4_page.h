#pragma once

#include "design/color_token.h"
#include "design/type_style.h"
#include "library/lecture.h"
#include "ui/kit/board_art.h"
#include "ui/kit/symbol.h"

#include <QFont>
#include <QLocale>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace qs {

// The A4 pages of a class's notes as the sample notes tab previews them: each
// page is laid out once in page units (595 × 842 points) as positioned items
// and drawn scaled to whatever width it is given, so a page half as wide is
// exactly half the drawing.
namespace A4Page {

inline constexpr QSizeF kSize{595, 842};
inline constexpr double kMargin = 56;

// One positioned drawing step, in page units.
struct Item {
    enum class Kind { fill, ellipse, frame, capsule, text, highlighted, board, symbol, wordmark };
    Kind kind = Kind::fill;
    QRectF rect;          // text: its box at the width it was laid out in
    QColor color;
    double lineWidth = 0; // frame
    QString text;
    QFont font;           // text
    double lineSpacing = 0;
    bool wrap = true;
    BoardSketch sketch = BoardSketch::blank; // board
    Symbol symbol = Symbol::playCircleFill;  // symbol
    double size = 0;      // wordmark
};
using Layout = std::vector<Item>;

// The fixed faces of the pages, unhinted so that they scale linearly.
QFont font(FontFace face, double size, double tracking = 0);

// Texts of the pages.
QString sectionCount(int count);  // "1 section", "12 sections"
QString twoDigits(int number);    // "03"
QString metaRow(const Lecture &lecture, const QLocale &locale = QLocale());

Layout titlePage(const Lecture &lecture, const QLocale &locale = QLocale());
// number: the section's position counted from 1; the page is number + 1.
Layout sectionPage(const Lecture &lecture, const NotesSection &section, int number);

// Draws a layout on a painter whose unit is one page unit.
void paint(QPainter &painter, const Layout &layout);
// Every text of a layout, in order, for assistive technology.
QString spokenText(const Layout &layout);

} // namespace A4Page

// A sheet of paper holding one laid-out page: white, always light, a faint
// ink border and a hard shadow 3 right and down. Its height follows its width.
class PDFPage : public QWidget {
    Q_OBJECT
public:
    explicit PDFPage(A4Page::Layout layout, QWidget *parent = nullptr);

    const A4Page::Layout &layout() const { return layout_; }
    void setPageLayout(A4Page::Layout layout);
    // The scale the page is drawn at: width ÷ 595.
    double scale() const;
    // Frames the page to zoom × 595 by zoom × 842 (the shadow kept outside).
    void setZoom(double zoom);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Room kept right and below for the shadow.
    static constexpr int kShadow = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    A4Page::Layout layout_;
};

// The title page: the class title, its date, length and contents.
class PDFTitlePage : public PDFPage {
    Q_OBJECT
public:
    explicit PDFTitlePage(const Lecture &lecture, QWidget *parent = nullptr);
    void present(const Lecture &lecture);
};

// One section's page: heading, key points, board and watch badge.
class PDFSectionPage : public PDFPage {
    Q_OBJECT
public:
    PDFSectionPage(const Lecture &lecture, const NotesSection &section, int number, QWidget *parent = nullptr);
    void present(const Lecture &lecture, const NotesSection &section, int number);
};

} // namespace qs
