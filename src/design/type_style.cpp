/*
 * Turns the steps of the type scale into ready QFonts. Two constant tables, indexed by enum value,
 * hold the facts: a step leads to its face, size and tracking, and a face to its family and
 * weight. A scale multiplies the size before it is rounded to whole pixels, and letter-spacing is
 * added last. The scale itself travels as a property on QObjects and is found by walking up the
 * parents. One function goes the other way and reads the PostScript name from the font that was
 * really matched.
 */
#include "design/type_style.h"

#include <QObject>
#include <QRawFont>
#include <QVariant>
#include <QtEndian>

#include <cmath>

namespace qs {
namespace {

struct FaceInfo {
    const char *postScriptName;
    const char *family;
    QFont::Weight weight;
};

// Rows must stand in the order of the FontFace enumerators, because info() uses the enum value as
// the index. A swapped row would compile and quietly give the wrong font.
constexpr std::array<FaceInfo, 6> kFaces = {{
    {"BricolageGrotesque-ExtraBold", "Bricolage Grotesque", QFont::ExtraBold},
    {"BricolageGrotesque-Bold", "Bricolage Grotesque", QFont::Bold},
    {"Inter-Regular", "Inter", QFont::Normal},
    {"Inter-Medium", "Inter", QFont::Medium},
    {"Inter-SemiBold", "Inter", QFont::DemiBold},
    {"NotoSansDevanagari-SemiBold", "Noto Sans Devanagari", QFont::DemiBold},
}};

struct StyleInfo {
    const char *name;
    FontFace face;
    double size;
    // A negative fraction tightens the text: display at scale 1 gets 56 × -0.03 = -1.68 pixels
    // between letters.
    double trackingFraction;
};

// The same rule as for kFaces: one row per TypeStyle enumerator, in the same order.
constexpr std::array<StyleInfo, 13> kStyles = {{
    {"display", FontFace::bricolageExtraBold, 56, -0.03},
    {"h1", FontFace::bricolageExtraBold, 36, -0.025},
    {"h2", FontFace::bricolageBold, 26, -0.02},
    {"h3", FontFace::bricolageBold, 20, -0.02},
    {"body", FontFace::interRegular, 15, 0},
    {"bodyMedium", FontFace::interMedium, 15, 0},
    {"bodySemibold", FontFace::interSemiBold, 15, 0},
    {"small", FontFace::interRegular, 13, 0},
    {"smallMedium", FontFace::interMedium, 13, 0},
    {"smallSemibold", FontFace::interSemiBold, 13, 0},
    {"caption", FontFace::interRegular, 12, 0},
    {"captionSemibold", FontFace::interSemiBold, 12, 0},
    {"devanagari", FontFace::devanagariSemiBold, 13, 0},
}};

// at() throws for a value outside the table instead of reading past its end.
const FaceInfo &info(FontFace face) { return kFaces.at(static_cast<std::size_t>(face)); }
const StyleInfo &info(TypeStyle style) { return kStyles.at(static_cast<std::size_t>(style)); }

// Whole pixels, halves away from zero; a font is at least one pixel high.
int wholePixels(double size) { return std::max(1, int(std::lround(size))); }

} // namespace

QString rawValue(FontFace face) { return QString::fromLatin1(info(face).postScriptName); }

std::optional<FontFace> fontFaceFromRawValue(const QString &raw)
{
    for (FontFace face : kAllFontFaces)
        if (raw == QLatin1String(info(face).postScriptName))
            return face;
    return std::nullopt;
}

QString familyName(FontFace face) { return QString::fromLatin1(info(face).family); }
QFont::Weight weight(FontFace face) { return info(face).weight; }

QString typeStyleName(TypeStyle style) { return QString::fromLatin1(info(style).name); }
FontFace face(TypeStyle style) { return info(style).face; }
double size(TypeStyle style) { return info(style).size; }
double trackingFraction(TypeStyle style) { return info(style).trackingFraction; }

// At scale 1.5 body gives 22.5, which becomes 23.
int scaledSize(TypeStyle style, double scale) { return int(std::lround(scale * size(style))); }

// Works from the unrounded size: h3 at scale 1.125 has a 23 pixel font, but its tracking is 22.5 ×
// -0.02 = -0.45.
double tracking(TypeStyle style, double scale) { return scale * size(style) * trackingFraction(style); }

double typeScale(const QObject *object)
{
    // The object itself is asked first, then its parents, so the nearest value wins. A null object
    // skips the loop and gets the default.
    for (const QObject *o = object; o; o = o->parent()) {
        const QVariant value = o->property(TypeScaleKey);
        // An unset property comes back as an invalid QVariant, so a value of 0 that was set still
        // ends the search.
        if (value.isValid())
            return value.toDouble();
    }
    return kDefaultTypeScale;
}

void setTypeScale(QObject *object, double scale)
{
    if (object)
        object->setProperty(TypeScaleKey, scale);
}

namespace Font {

QFont qs(FontFace face, double size)
{
    QFont font(familyName(face));
    // The weight is what tells apart faces of one family, such as the three Inter faces.
    font.setWeight(weight(face));
    font.setStyle(QFont::StyleNormal);
    // The pixel size must be a positive whole number, so even a size of 0 ends up as 1 here.
    font.setPixelSize(wholePixels(size));
    return font;
}

QFont qs(TypeStyle style, double scale) { return qs(face(style), scaledSize(style, scale)); }

std::optional<QFont> byPostScriptName(const QString &postScriptName, double size)
{
    if (const auto f = fontFaceFromRawValue(postScriptName))
        return qs(*f, size);
    return std::nullopt;
}

} // namespace Font

QFont TextStyleModifier::font() const
{
    QFont font = Font::qs(style, typeScale);
    const double spacing = tracking(style, typeScale);
    // Steps without tracking keep the font's own default spacing setting.
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QFont textStyle(TypeStyle style, double scale) { return TextStyleModifier{style, scale}.font(); }

QString resolvedPostScriptName(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return {};
    const QByteArray table = raw.fontTable("name");
    // Reads a big-endian 16-bit number, or nothing when its two bytes are not both inside the
    // table. A missing table is empty, so the first read already fails.
    const auto u16 = [&](qsizetype at) -> std::optional<quint16> {
        if (at < 0 || at + 2 > table.size())
            return std::nullopt;
        return qFromBigEndian<quint16>(table.constData() + at);
    };
    const auto count = u16(2);
    const auto storage = u16(4);
    if (!count || !storage)
        return {};
    QString macName;
    for (int i = 0; i < *count; ++i) {
        // The header takes 6 bytes and each record 12, so record 2 begins at byte 30.
        const qsizetype record = 6 + qsizetype(i) * 12;
        const auto platform = u16(record), nameId = u16(record + 6);
        const auto length = u16(record + 8), offset = u16(record + 10);
        // A record cut off by the end of the table ends the search with no name, even if a
        // Macintosh name was already found.
        if (!platform || !nameId || !length || !offset)
            return {};
        // Name ID 6 is the PostScript name.
        if (*nameId != 6)
            continue;
        // Offsets count from the storage area, not from the table's start. The sum is made in
        // qsizetype because two 16-bit numbers can exceed 16 bits.
        const qsizetype start = qsizetype(*storage) + *offset;
        if (start + *length > table.size())
            continue;
        const QByteArray bytes = table.mid(start, *length);
        // These platforms store UTF-16 big-endian text. Such a name is returned at once and so
        // wins over a Macintosh one.
        if (*platform == 3 || *platform == 0) {
            QString text;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                text.append(QChar(qFromBigEndian<quint16>(bytes.constData() + k)));
            return text;
        }
        // Kept only as a fallback while later records are still searched.
        if (*platform == 1 && macName.isEmpty())
            macName = QString::fromLatin1(bytes);
    }
    return macName;
}

} // namespace qs
