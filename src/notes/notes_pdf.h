#pragma once

#include "design/color_token.h"
#include "design/type_style.h"
#include "library/lecture_meta.h"
#include "library/notes_document.h"

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace qs {

// The printable A4 form of a class's notes: a title page with the contents,
// then one page or more per section. Every measure is in PDF points, with the
// origin at the top left of the page.
class NotesPDF {
public:
    static constexpr QSizeF page{595, 842};
    static constexpr double kMargin = 56;
    static constexpr double kTop = 56;      // where every page's first block starts
    static constexpr double kWidth = 483;   // text width between the margins
    static constexpr double kBottom = 766;  // the lowest y a block may reach

    // One drawing step of a page.
    struct Item {
        enum class Kind { paper, text, fill, image, wordmark };   // paper: the page filled white
        Kind kind = Kind::fill;
        QRectF rect;                   // text: its box, laid out at the box width; wordmark: top left
        ColorToken color = ColorToken::ink;
        double radius = 0;             // fill corners
        double lineWidth = 0;          // the frame of an image
        QString text;                  // as drawn (a footer already cut at its tail)
        QFont font;
        Qt::Alignment alignment = Qt::AlignLeft;
        double lineSpacing = 0;        // extra space between wrapped lines
        bool wrap = true;
        QString file;                  // image: the picture file, checked readable when laid out
        double size = 0;               // wordmark
    };

    struct Page {
        bool footer = false;
        std::vector<Item> items;
    };

    // The drawing state of one layout: the pages begun and where the next block goes.
    class Canvas {
    public:
        explicit Canvas(QString running) : running(std::move(running)) {}
        // Begins the next page; y goes back to the top.
        void newPage(bool footer);
        // The y where a block of this height goes: on a new page with footer
        // when it would end below the bottom.
        double place(double height);
        void add(Item item) { pages_.back().items.push_back(std::move(item)); }
        void wordmark(QPointF at, double size);

        QString running;          // the footer text: the class title
        double y = 0;
        int pages = 0;
        double width = kWidth;
        double bottom = kBottom;
        std::vector<Page> &result() { return pages_; }

    private:
        std::vector<Page> pages_;
    };

    // The pages of the document, nothing drawn yet. Pictures are read from the
    // snapshot paths inside the folder; an unreadable one is left out.
    static std::vector<Page> layout(const NotesDocument &notes, const LectureMeta &meta, const QString &folder);

    // Draws one page on a painter whose unit is one point (a preview scaled to
    // 595 × 842). The PDF itself is drawn by render().
    static void drawPage(QPainter &painter, const Page &page);

    struct Rendered {
        QByteArray data;
        int pages = 0;
    };
    // The whole PDF in memory, with its title and creator: the lines Qt laid
    // out, each shaped by Pango in the bundle's faces with its text kept for
    // search and copy. Throws FileError when the PDF cannot be made.
    static Rendered render(const NotesDocument &notes, const LectureMeta &meta, const QString &folder);

    // Renders and writes the file atomically; returns the page count.
    static int write(const NotesDocument &notes, const LectureMeta &meta, const QString &folder,
                     const QString &target);

    // The face at size points; the system font of that size when the face is missing.
    static QFont font(FontFace face, double size, double letterSpacing = 0);
    // Bounding height of text wrapped at width, rounded up to a whole point, plus 1.
    static double blockHeight(const QString &text, const QFont &font, double width, double lineSpacing = 0);
    // Text laid out as on the page, where a point is a pixel: lines of width,
    // lineSpacing apart, leading included. Previews draw it under their scale.
    static std::unique_ptr<QTextLayout> textLayout(const QString &text, const QFont &font, double width,
                                                   double lineSpacing = 0, Qt::Alignment alignment = Qt::AlignLeft,
                                                   bool wrap = true);
    // Width of one unwrapped line.
    static double lineWidth(const QString &text, const QFont &font);

    // The file a snapshot path names, when it stays inside the folder.
    static std::optional<QString> pictureFile(const QString &folder, const QString &path);
};

} // namespace qs
