/*
 * Adds two commands for checking the design resources from a terminal: one registers the bundled
 * fonts and tests them, the other renders the theme sheet to a picture. Both are plain functions
 * tied to a name, a usage text and the Gui app kind by the static Registration objects at the end.
 * They parse their own arguments and give back usageError's result for a bad command line.
 * Otherwise the returned number is the outcome, which for fonts depends on what registration
 * reported.
 */
#include "command.h"

#include "design/font_registry.h"
#include "design/theme_preview.h"
#include "design/metrics.h"
#include "design/type_style.h"

#include <QFileInfo>

namespace {

// Registers the bundle's faces and lists what the font database now holds.
int runFonts(const QStringList &args)
{
    qsdev::Args a(args);
    if (a.malformed || !a.positional.isEmpty())
        return qsdev::usageError(QStringLiteral("fonts"));

    // Registration comes first because the listing and the name checks below look at the state it
    // leaves.
    const QStringList messages = qs::FontRegistry::registerAll();
    const auto &bundle = qs::designBundlePath();
    auto &out = qsdev::out();
    out << "bundle: " << (bundle ? *bundle : QStringLiteral("(not found)")) << '\n';

    const QList<qs::RegisteredFace> faces = qs::FontRegistry::registeredFaces();
    out << "registered faces: " << faces.size() << '\n';
    bool allResolve = true;
    for (const qs::RegisteredFace &f : faces) {
        // Builds a real font from the face and asks which PostScript name it ended up with. A
        // substituted font gives another name and shows up as MISMATCH; an empty name is printed
        // as (unreadable).
        const QString resolved = qs::resolvedPostScriptName(qs::Font::qs(f.face, 15));
        const bool matches = resolved == qs::rawValue(f.face);
        allResolve = allResolve && matches;
        out << "  " << qs::rawValue(f.face) << "  family \"" << qs::familyName(f.face) << "\" weight "
            << int(qs::weight(f.face)) << "  " << QFileInfo(f.file).fileName() << "  resolves to "
            << (resolved.isEmpty() ? QStringLiteral("(unreadable)") : resolved) << (matches ? "" : "  MISMATCH")
            << '\n';
    }
    const QList<QUrl> licences = qs::FontRegistry::licenseURLs();
    out << "licences: " << licences.size() << '\n';
    for (const QUrl &url : licences)
        out << "  " << url.toLocalFile() << '\n';
    out << "messages: " << messages.size() << '\n';
    for (const QString &m : messages)
        out << "  " << m << '\n';
    // One message or one mismatch is enough for exit code 1. With no faces the loop never clears
    // allResolve, so the messages alone decide.
    return messages.isEmpty() && allResolve ? 0 : 1;
}

int runThemePreview(const QStringList &args)
{
    qsdev::Args a(args);
    const auto scale = a.option(QStringLiteral("scale"));
    if (a.malformed || a.positional.size() != 1)
        return qsdev::usageError(QStringLiteral("theme-preview"));
    bool ok = true;
    const double dpr = scale ? scale->toDouble(&ok) : 1.0;
    if (!ok || dpr <= 0 || dpr > 4)
        return qsdev::usageError(QStringLiteral("theme-preview"));

    const QString path = a.positional.at(0);
    qs::ThemePreview(qs::metrics::Space::xl, qs::themeSheet).writePng(path, {}, dpr);
    qsdev::out() << "wrote " << path << '\n';
    return 0;
}

static qsdev::Registration fonts{{QStringLiteral("fonts"), QString(),
                                  QStringLiteral("register the design fonts and list the faces and licences"),
                                  qsdev::AppKind::Gui, runFonts}};
static qsdev::Registration themePreview{
    {QStringLiteral("theme-preview"), QStringLiteral("OUT.png [--scale N]"),
     QStringLiteral("render the palette, type scale and shapes to a PNG, offscreen"), qsdev::AppKind::Gui,
     runThemePreview}};

} // namespace
