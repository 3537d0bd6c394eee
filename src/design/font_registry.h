#pragma once

#include "design/type_style.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <mutex>
#include <optional>

namespace qs {

// The design resource folder and what it holds.
inline constexpr const char *kDesignBundleName = "QuillsteadKit_DesignSystem.bundle";

// Faces the bundle carries beside the six: Hindi inside regular text, found
// as the fallback of the same weight, and the board sketches' handwriting.
inline constexpr std::array<const char *, 2> kSupportingFaces = {"NotoSansDevanagari-Regular", "Kalam-Bold"};
// The handwriting face's family.
inline constexpr const char *kHandwritingFamily = "Kalam";

// Where the design bundle is, found once per process: beside the running
// binary, else in the build tree. nullopt when neither holds it.
const std::optional<QString> &designBundlePath();

// A face that made it into the font database.
struct RegisteredFace {
    FontFace face;
    QString file;
    QStringList families;
};

// One registration of the bundle's faces: the first registerAll() made once a
// GUI application exists does the work, every later call returns an empty
// list. A call made before that registers nothing and leaves the work to the
// next call. Safe to call from any thread; callers that arrive while it runs
// wait and then return empty.
class FontRegistration {
public:
    // True when fonts can be added to the font database now.
    using GuiReady = std::function<bool()>;
    static bool guiApplicationExists();

    // bundle: the bundle folder, or nullopt when there is none.
    explicit FontRegistration(std::optional<QString> bundle, GuiReady guiReady = guiApplicationExists);

    // One message per face that failed, in face order; empty once done. The
    // supporting faces are registered too, without messages.
    QStringList registerAll();
    QList<RegisteredFace> registeredFaces() const;
    const std::optional<QString> &bundle() const { return bundle_; }

    // The message for a face the font database refused, or none when the
    // refusal says the face is there already.
    static std::optional<QString> refusalMessage(FontFace face, const std::optional<QString> &description);

private:
    std::optional<QString> bundle_;
    GuiReady guiReady_;
    mutable std::mutex lock_;
    bool registered_ = false;
    QList<RegisteredFace> faces_;
};

// The process's registration of the design bundle's faces. Registers once the
// QGuiApplication exists; earlier calls are retried by the next one.
namespace FontRegistry {
QStringList registerAll();
// The "txt" files of the bundle's "Fonts/Licenses" folder, in listing order;
// empty when there is none.
QList<QUrl> licenseURLs();
QList<QUrl> licenseURLs(const std::optional<QString> &bundle);
// What the process's registration put into the font database.
QList<RegisteredFace> registeredFaces();
// The font files of the bundle that exist: the six faces, then the supporting
// ones; empty without a bundle.
QStringList fontFiles();
QStringList fontFiles(const std::optional<QString> &bundle);
} // namespace FontRegistry

} // namespace qs
