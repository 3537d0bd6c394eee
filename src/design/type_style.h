#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <optional>

class QObject;

namespace qs {

// The six faces of the design bundle, named by PostScript name.
enum class FontFace {
    bricolageExtraBold,
    bricolageBold,
    interRegular,
    interMedium,
    interSemiBold,
    devanagariSemiBold,
};

inline constexpr std::array<FontFace, 6> kAllFontFaces = {
    FontFace::bricolageExtraBold, FontFace::bricolageBold, FontFace::interRegular,
    FontFace::interMedium,        FontFace::interSemiBold, FontFace::devanagariSemiBold,
};

// The PostScript name ("Inter-Medium"), also the base name of the face's file.
QString rawValue(FontFace face);
std::optional<FontFace> fontFaceFromRawValue(const QString &raw);

// How the font database finds a face: its family and weight.
QString familyName(FontFace face);
QFont::Weight weight(FontFace face);

// The thirteen steps of the type scale, in declaration order.
enum class TypeStyle {
    display,
    h1,
    h2,
    h3,
    body,
    bodyMedium,
    bodySemibold,
    small,
    smallMedium,
    smallSemibold,
    caption,
    captionSemibold,
    devanagari,
};

inline constexpr std::array<TypeStyle, 13> kAllTypeStyles = {
    TypeStyle::display,       TypeStyle::h1,          TypeStyle::h2,
    TypeStyle::h3,            TypeStyle::body,        TypeStyle::bodyMedium,
    TypeStyle::bodySemibold,  TypeStyle::small,       TypeStyle::smallMedium,
    TypeStyle::smallSemibold, TypeStyle::caption,     TypeStyle::captionSemibold,
    TypeStyle::devanagari,
};

// The step's name as written in code ("bodyMedium").
QString typeStyleName(TypeStyle style);
FontFace face(TypeStyle style);
double size(TypeStyle style);              // logical pixels at scale 1
double trackingFraction(TypeStyle style);  // letter-spacing as a fraction of the size

// round(scale × size), halves away from zero.
int scaledSize(TypeStyle style, double scale);
// scale × size × trackingFraction, not rounded.
double tracking(TypeStyle style, double scale);

// The default of the type-scale value handed down to views.
inline constexpr double kDefaultTypeScale = 1.0;

// The type scale of a view tree: the nearest value set on the object or one of
// its ancestors, else kDefaultTypeScale. Settings pass the text size through it.
inline constexpr const char *TypeScaleKey = "qsTypeScale";
double typeScale(const QObject *object);
void setTypeScale(QObject *object, double scale);

namespace Font {
// The face at exactly `size` logical pixels (rounded to whole pixels); it does
// not follow any desktop text-size setting.
QFont qs(FontFace face, double size);
// The step's face at round(scale × size) pixels, without letter-spacing.
QFont qs(TypeStyle style, double scale);
// A face asked for by its PostScript name ("BricolageGrotesque-ExtraBold");
// nullopt for a name that is not one of the six.
std::optional<QFont> byPostScriptName(const QString &postScriptName, double size);
} // namespace Font

// A step applied to text: its scaled font with the scaled letter-spacing.
struct TextStyleModifier {
    TypeStyle style;
    double typeScale = kDefaultTypeScale;

    QFont font() const;
};

// The font text in `style` is set in at `scale`.
QFont textStyle(TypeStyle style, double scale = kDefaultTypeScale);

// The PostScript name of the face the font database actually picks for `font`
// (read from the font's own name table); empty when it cannot be read.
QString resolvedPostScriptName(const QFont &font);

} // namespace qs
