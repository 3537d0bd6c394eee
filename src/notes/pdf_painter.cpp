/*
 * Draws shapes, text and JPEG pictures with cairo into a PDF that gathers in a byte array. The
 * constructor sets up the surface, the drawing context and a Pango context, and the drawing
 * methods share these, painting in the order they are called. Cairo keeps the first error in its
 * context and ignores later drawing, so the drawing methods don't check for one; finish() does,
 * once, and throws. finish() also lets go of the drawing context, so it must be the last call,
 * after endPage() has closed each page.
 */
#include "notes/pdf_painter.h"

#include "platform/qs_error.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qs {
namespace {

struct CairoDeleter {
    void operator()(cairo_t *cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_font_options_t *options) const { cairo_font_options_destroy(options); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct FontConfigDeleter {
    void operator()(FcConfig *config) const { FcConfigDestroy(config); }
};
struct PangoDeleter {
    void operator()(PangoFontDescription *description) const { pango_font_description_free(description); }
    void operator()(PangoAttrList *attributes) const { pango_attr_list_unref(attributes); }
};

using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using CairoFontOptions = std::unique_ptr<cairo_font_options_t, CairoDeleter>;
using FontConfig = std::unique_ptr<FcConfig, FontConfigDeleter>;
using FontMap = std::unique_ptr<PangoFontMap, GObjectDeleter>;
using TextContext = std::unique_ptr<PangoContext, GObjectDeleter>;
using TextLayout = std::unique_ptr<PangoLayout, GObjectDeleter>;
using FontDescription = std::unique_ptr<PangoFontDescription, PangoDeleter>;
using Attributes = std::unique_ptr<PangoAttrList, PangoDeleter>;

[[noreturn]] void fail() { throw FileError(QStringLiteral("The file couldn't be saved.")); }

// Cairo calls this with each piece of the document as it is produced. The bytes are copied because
// the pointer holds only during the call; closure is the QByteArray in State.
cairo_status_t append(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

void setColor(cairo_t *cr, const QColor &color)
{
    cairo_set_source_rgba(cr, color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

void roundedPath(cairo_t *cr, QRectF r, double radius)
{
    // A 100 by 20 rectangle asked for radius 15 gets min(15, 50, 10) = 10, so opposite corners
    // never overlap.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    // Without a fresh sub-path, the first arc would be joined by a line to whatever point was
    // current. cairo_arc draws a straight line from the end of the previous arc, and these lines
    // form the sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.right() - radius, r.top() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.right() - radius, r.bottom() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.left() + radius, r.bottom() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.left() + radius, r.top() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

FontDescription description(const QFont &font)
{
    FontDescription d(pango_font_description_new());
    // The families become one comma-separated list, which Pango reads in order of preference.
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    pango_font_description_set_family(d.get(), families.join(QLatin1Char(',')).toUtf8().constData());
    pango_font_description_set_weight(d.get(), PangoWeight(std::clamp(int(font.weight()), 100, 1000)));
    pango_font_description_set_style(d.get(), font.italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // pointSizeF() is negative for a font sized in pixels. Its pixel size then counts as points,
    // and is at least 1.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(std::max(1, font.pixelSize()));
    // One user-space unit is one point, so the size is absolute.
    pango_font_description_set_absolute_size(d.get(), size * PANGO_SCALE);
    return d;
}

// Draws a run of a letter-spaced line as one cluster: the spaced glyphs stand
// apart like words, and text extraction would split the word letter by letter.
double showAsOneCluster(cairo_t *cr, const char *text, const PangoGlyphItem *run, double x, double y)
{
    // x and y are in points, while Pango's glyph metrics are in units of 1/1024 point: a width of
    // 6144 moves x on by 6. Returns the x where the next run starts.
    const PangoGlyphString *shaped = run->glyphs;
    std::vector<cairo_glyph_t> glyphs;
    for (int i = 0; i < shaped->num_glyphs; ++i) {
        // Empty and unknown glyphs are not drawn, but their width still counts, so the glyphs
        // after them keep their places.
        const PangoGlyphInfo &info = shaped->glyphs[i];
        if (info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            glyphs.push_back({info.glyph, x + double(info.geometry.x_offset) / PANGO_SCALE,
                              y + double(info.geometry.y_offset) / PANGO_SCALE});
        x += double(info.geometry.width) / PANGO_SCALE;
    }
    cairo_scaled_font_t *font =
        run->item->analysis.font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)) : nullptr;
    if (!font)
        return x;
    // A single cluster maps all bytes of the run to all its glyphs. The item's offset counts bytes
    // from the start of the layout's text, so text must be that whole text and not the run's own.
    const cairo_text_cluster_t cluster{run->item->length, int(glyphs.size())};
    cairo_set_scaled_font(cr, font);
    cairo_show_text_glyphs(cr, text + run->item->offset, run->item->length, glyphs.data(), int(glyphs.size()), &cluster,
                           1, cairo_text_cluster_flags_t(0));
    return x;
}

} // namespace

// Members are destroyed in reverse order: the text context goes before its font map, and the
// drawing context before its surface.
struct PdfPainter::State {
    QByteArray data;   // first: the surface may still write into it while being destroyed
    CairoSurface surface;
    CairoContext cr;
    FontConfig fonts;
    FontMap fontMap;
    TextContext text;
};

PdfPainter::PdfPainter(QSizeF page, const QStringList &fontFiles, const QString &title, const QString &creator)
    : d_(std::make_unique<State>())
{
    // State lives on the heap, so the address of data given to cairo stays valid for as long as
    // the surface may write.
    d_->surface.reset(cairo_pdf_surface_create_for_stream(&append, &d_->data, page.width(), page.height()));
    // Cairo reports a failed creation through the status of the object it returns, not through a
    // null pointer.
    if (cairo_surface_status(d_->surface.get()) != CAIRO_STATUS_SUCCESS)
        fail();
    cairo_pdf_surface_set_metadata(d_->surface.get(), CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(d_->surface.get(), CAIRO_PDF_METADATA_CREATOR, creator.toUtf8().constData());
    d_->cr.reset(cairo_create(d_->surface.get()));
    if (cairo_status(d_->cr.get()) != CAIRO_STATUS_SUCCESS)
        fail();

    // The FreeType kind is asked for because only a fontconfig-based map accepts a font set of its
    // own below.
    d_->fontMap.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    if (!d_->fontMap || !PANGO_IS_FC_FONT_MAP(d_->fontMap.get()))
        fail();
    // A font set of its own: only the given files, so no face of the system
    // is ever picked, not even as a fallback. Without any file the system's
    // fonts stand in, as for a face missing from the bundle.
    if (!fontFiles.isEmpty()) {
        // A newly created configuration holds no fonts, unlike the system's current one.
        d_->fonts.reset(FcConfigCreate());
        if (!d_->fonts)
            fail();
        for (const QString &file : fontFiles)
            FcConfigAppFontAddFile(d_->fonts.get(),
                                   reinterpret_cast<const FcChar8 *>(QFile::encodeName(file).constData()));
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(d_->fontMap.get()), d_->fonts.get());
    }
    d_->text.reset(pango_font_map_create_context(d_->fontMap.get()));
    if (!d_->text)
        fail();
    // Outlines as designed: no hinting, and glyphs placed at fractions of a point.
    const CairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(d_->text.get(), options.get());
    pango_context_set_round_glyph_positions(d_->text.get(), FALSE);
    pango_cairo_update_context(d_->cr.get(), d_->text.get());
}

PdfPainter::~PdfPainter() = default;

void PdfPainter::fill(QRectF rect, QColor color, double radius)
{
    roundedPath(d_->cr.get(), rect, radius);
    setColor(d_->cr.get(), color);
    cairo_fill(d_->cr.get());
}

void PdfPainter::fillEllipse(QRectF rect, QColor color)
{
    cairo_t *cr = d_->cr.get();
    // Scaling by zero would put the context into a lasting error and make finish() throw, so an
    // empty ellipse is skipped.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A unit circle is stretched to the rectangle: 40 by 20 gives scales of 20 and 10. The path
    // keeps its shape after the restore, since cairo stores it already transformed and outside the
    // saved state.
    cairo_save(cr);
    cairo_translate(cr, rect.center().x(), rect.center().y());
    cairo_scale(cr, rect.width() / 2, rect.height() / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, color);
    cairo_fill(cr);
}

void PdfPainter::stroke(QRectF rect, QColor color, double lineWidth, double radius)
{
    cairo_t *cr = d_->cr.get();
    // The line is centred on the outline, so a width of 2 reaches 1 point outside rect.
    roundedPath(cr, rect, radius);
    setColor(cr, color);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void PdfPainter::text(const QString &line, const QFont &font, QColor color, QPointF baseline, Qt::Alignment alignment,
                      double width)
{
    if (line.isEmpty())
        return;
    const TextLayout layout(pango_layout_new(d_->text.get()));
    const QByteArray utf8 = line.toUtf8();
    pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
    // Keeps line breaks in the text from starting a new paragraph, as only the layout's first line
    // is drawn.
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    const FontDescription described = description(font);
    pango_layout_set_font_description(layout.get(), described.get());
    // Spacing given as a percentage is ignored. An absolute spacing of 0.5 becomes 512 Pango
    // units.
    const bool spaced = font.letterSpacingType() == QFont::AbsoluteSpacing && font.letterSpacing() != 0;
    if (spaced) {
        const Attributes attributes(pango_attr_list_new());
        // The list takes the attribute.
        pango_attr_list_insert(attributes.get(),
                               pango_attr_letter_spacing_new(int(std::lround(font.letterSpacing() * PANGO_SCALE))));
        pango_layout_set_attributes(layout.get(), attributes.get());
    }
    PangoLayoutLine *first = pango_layout_get_line_readonly(layout.get(), 0);
    if (!first)
        return;
    PangoRectangle logical;
    pango_layout_line_get_extents(first, nullptr, &logical);
    double x = baseline.x();
    if (alignment & Qt::AlignRight)
        x += width - double(logical.width) / PANGO_SCALE;
    cairo_t *cr = d_->cr.get();
    setColor(cr, color);
    if (!spaced) {
        cairo_move_to(cr, x, baseline.y());
        pango_cairo_show_layout_line(cr, first);
        return;
    }
    // Run offsets refer to the layout's own text. Each run starts at the x the previous one
    // returned.
    const char *all = pango_layout_get_text(layout.get());
    for (GSList *run = first->runs; run; run = run->next)
        x = showAsOneCluster(cr, all, static_cast<const PangoGlyphItem *>(run->data), x, baseline.y());
}

bool PdfPainter::jpeg(const QByteArray &bytes, QRectF rect)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, "jpeg");
    // RGB32 has the same 32-bit pixel layout as cairo's RGB24, so rows can be copied without
    // conversion. An undecodable picture stays null here.
    const QImage picture = reader.read().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return false;
    const CairoSurface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width(), picture.height()));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    // Cairo needs a flush before its pixels are touched directly, and the mark_dirty call
    // afterwards to notice the change.
    cairo_surface_flush(image.get());
    unsigned char *pixels = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    // Copied row by row, because the two images may pad their rows differently.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(pixels + qsizetype(y) * stride, picture.constScanLine(y), size_t(picture.width()) * 4);
    cairo_surface_mark_dirty(image.get());
    // The PDF carries the JPEG file itself rather than the decoded pixels; the
    // surface takes the copy and frees it.
    auto *copy = static_cast<unsigned char *>(std::malloc(size_t(bytes.size())));
    // Without the copy the picture is still painted, from the decoded pixels. If cairo refuses the
    // data, ownership stays here and the copy is freed at once.
    if (copy) {
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        if (cairo_surface_set_mime_data(image.get(), CAIRO_MIME_TYPE_JPEG, copy, (unsigned long)bytes.size(), &std::free,
                                        copy)
            != CAIRO_STATUS_SUCCESS)
            std::free(copy);
    }
    cairo_t *cr = d_->cr.get();
    cairo_save(cr);
    cairo_translate(cr, rect.x(), rect.y());
    // One image pixel is one unit before scaling: 800 pixels across a 200-point rect give 0.25.
    // Width and height scale separately, so the proportions follow rect.
    cairo_scale(cr, rect.width() / picture.width(), rect.height() / picture.height());
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

void PdfPainter::endPage() { cairo_show_page(d_->cr.get()); }

QByteArray PdfPainter::finish()
{
    // The status is read before the context is released, since a drawing error is recorded there.
    const bool drawn = cairo_status(d_->cr.get()) == CAIRO_STATUS_SUCCESS;
    d_->cr.reset();
    // Finishing writes the rest of the document through append(), so data is complete only after
    // this call.
    cairo_surface_finish(d_->surface.get());
    if (!drawn || cairo_surface_status(d_->surface.get()) != CAIRO_STATUS_SUCCESS || d_->data.isEmpty())
        fail();
    return d_->data;
}

} // namespace qs
