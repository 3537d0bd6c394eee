/*
 * Locates the design bundle and loads its font files into Qt's font database, collecting messages
 * for main faces that fail. designBundlePath() settles the folder once; the process-wide
 * registration is built from that path on first use, and the FontRegistry functions for
 * registering and for listing registered faces forward to it. registerAll() works under a mutex
 * that registeredFaces() also takes, so a reader sees the face list before or after a run, not
 * halfway through. The font file and licence listings look only at the folder and need no
 * registration.
 */
#include "design/font_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

namespace qs {
namespace {

QStringList bundleCandidates()
{
    QStringList list;
    // /proc/self/exe works before any application object exists.
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // canonicalPath() is empty when the link can't be resolved; joining the bundle name to that
    // would give a path relative to the working directory.
    if (!exeDir.isEmpty())
        list << QDir(exeDir).filePath(QString::fromLatin1(kDesignBundleName));
#ifdef QS_DESIGN_BUILD_BUNDLE
    list << QStringLiteral(QS_DESIGN_BUILD_BUNDLE);
#endif
    return list;
}

// One object for the process, so the done flag and the face list are shared by all FontRegistry
// callers.
FontRegistration &processRegistration()
{
    static FontRegistration registration(designBundlePath());
    return registration;
}

} // namespace

const std::optional<QString> &designBundlePath()
{
    // A miss is remembered too: a bundle that appears after the first call stays unfound for the
    // life of the process.
    static const std::optional<QString> path = []() -> std::optional<QString> {
        for (const QString &candidate : bundleCandidates())
            if (QFileInfo(candidate).isDir())
                return QFileInfo(candidate).absoluteFilePath();
        return std::nullopt;
    }();
    return path;
}

bool FontRegistration::guiApplicationExists()
{
    // The cast gives null both for no application at all and for a plain QCoreApplication.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

FontRegistration::FontRegistration(std::optional<QString> bundle, GuiReady guiReady)
    : bundle_(std::move(bundle)), guiReady_(std::move(guiReady))
{
}

std::optional<QString> FontRegistration::refusalMessage(FontFace face, const std::optional<QString> &description)
{
    // With no description the text never contains "already", so a refusal without a reason always
    // yields a message.
    const QString text = description.value_or(QStringLiteral("unknown error"));
    if (text.contains(QLatin1String("already")))
        return std::nullopt;
    return rawValue(face) + QStringLiteral(": ") + text;
}

QStringList FontRegistration::registerAll()
{
    std::lock_guard guard(lock_);
    if (registered_)
        return {};
    // Without a GUI application the font database takes nothing: report it
    // and leave the registration to a later call.
    const bool haveGui = guiReady_ && guiReady_();
    // Set at once otherwise: a failed registration is not tried again.
    registered_ = haveGui;

    QStringList messages;
    for (FontFace face : kAllFontFaces) {
        const QString fileName = rawValue(face) + QStringLiteral(".ttf");
        // Without a bundle the path stays empty, and every main face is reported as missing.
        const QString path = bundle_ ? QDir(*bundle_).filePath(QStringLiteral("Fonts/") + fileName) : QString();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            messages << rawValue(face) + QStringLiteral(": missing from bundle");
            continue;
        }
        // Tested after the file check, so even a call made too early tells an absent file from one
        // that only has to wait for the application.
        if (!haveGui) {
            messages << rawValue(face) + QStringLiteral(": fonts need a running application");
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (auto message = refusalMessage(face, file.errorString()))
                messages << *message;
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        if (id < 0) {
            // The font database gives no reason.
            if (auto message = refusalMessage(face, std::nullopt))
                messages << *message;
            continue;
        }
        // Reached only after the database took the font; the families are what Qt read from the
        // data, looked up by the id it returned.
        faces_.append(RegisteredFace{face, path, QFontDatabase::applicationFontFamilies(id)});
    }
    if (haveGui && bundle_)
        for (const char *name : kSupportingFaces) {
            QFile file(QDir(*bundle_).filePath(QStringLiteral("Fonts/%1.ttf").arg(QLatin1String(name))));
            if (file.open(QIODevice::ReadOnly))
                QFontDatabase::addApplicationFontFromData(file.readAll());
        }
    return messages;
}

QList<RegisteredFace> FontRegistration::registeredFaces() const
{
    std::lock_guard guard(lock_);
    return faces_;
}

namespace FontRegistry {

QStringList registerAll() { return processRegistration().registerAll(); }

QList<QUrl> licenseURLs() { return licenseURLs(designBundlePath()); }

QList<QUrl> licenseURLs(const std::optional<QString> &bundle)
{
    QList<QUrl> urls;
    if (!bundle)
        return urls;
    const QDir folder(QDir(*bundle).filePath(QStringLiteral("Fonts/Licenses")));
    if (!folder.exists())
        return urls;
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    // suffix() is the text after the last dot and the comparison is case-sensitive, so a.b.txt is
    // listed and a.TXT is not.
    for (const QFileInfo &info : files)
        if (info.suffix() == QLatin1String("txt"))
            urls << QUrl::fromLocalFile(info.absoluteFilePath());
    return urls;
}

QList<RegisteredFace> registeredFaces() { return processRegistration().registeredFaces(); }

QStringList fontFiles() { return fontFiles(designBundlePath()); }

QStringList fontFiles(const std::optional<QString> &bundle)
{
    QStringList files;
    if (!bundle)
        return files;
    QStringList names;
    for (FontFace face : kAllFontFaces)
        names << rawValue(face);
    for (const char *name : kSupportingFaces)
        names << QString::fromLatin1(name);
    for (const QString &name : names) {
        const QString path = QDir(*bundle).filePath(QStringLiteral("Fonts/") + name + QStringLiteral(".ttf"));
        if (QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

} // namespace FontRegistry
} // namespace qs
