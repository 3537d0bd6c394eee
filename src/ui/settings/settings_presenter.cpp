/*
 * Works out the texts, symbols and option values that the settings panes show, without touching a
 * widget. typeScaleAt and textSizePosition are opposite conversions and agree at each slider
 * position, so a scale set by the slider finds its position again. The option lists are built at
 * the first call and returned by reference. modelCards fills in plain flags, from which the card's
 * own methods choose its line and symbols.
 */
#include "ui/settings/settings_presenter.h"

#include "library/processing_services.h"
#include "ui/settings/settings_texts.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qs::SettingsPresenter {

QString tabTitle(SettingsTab tab)
{
    using T = SettingsWindowTexts;
    // With no default case, a compiler can warn when a new tab lacks a title; the empty return is
    // for values outside the enumeration.
    switch (tab) {
    case SettingsTab::general: return T::general;
    case SettingsTab::recording: return T::recording;
    case SettingsTab::captions: return T::captions;
    case SettingsTab::account: return T::account;
    case SettingsTab::ai: return T::ai;
    case SettingsTab::transcription: return T::transcription;
    case SettingsTab::about: return T::about;
    }
    return {};
}

double typeScaleAt(int position)
{
    const int clamped = std::clamp(position, 0, kTextSizeSteps);
    // Position 7 gives 0.85 + 0.35 = 1.2, and 20 is clamped to 9, which gives 1.3. Rounding
    // removes the small error of the floating-point sum.
    return std::round((kMinTypeScale + 0.05 * clamped) * 100) / 100;
}

int textSizePosition(double scale)
{
    // Checked first, because lround has no defined result for NaN or infinity.
    if (!std::isfinite(scale))
        return 0;
    // A scale of 1.02 gives 3.4 and so position 3; 2.0 gives 23, clamped to 9. Cutting instead of
    // rounding could lose a step when the division lands just below a whole number.
    const long steps = std::lround((scale - kMinTypeScale) / 0.05);
    return int(std::clamp<long>(steps, 0, kTextSizeSteps));
}

QString textSizeDetail(double scale)
{
    const double percent = scale * 100;
    // The product is tested, not the scale, as a huge finite scale can become infinite when
    // multiplied.
    const long whole = std::isfinite(percent) ? long(std::trunc(percent)) : 0;
    return QString::number(whole) + QLatin1Char('%');
}

const std::vector<PillOption> &speedUpOptions()
{
    static const std::vector<PillOption> options{{1.5, QStringLiteral("1.5x")}, {2.0, QStringLiteral("2x")}};
    return options;
}

const std::vector<PillOption> &captionSizeOptions()
{
    static const std::vector<PillOption> options{
        {0.85, QStringLiteral("Small")}, {1.0, QStringLiteral("Medium")}, {1.2, QStringLiteral("Large")}};
    return options;
}

// Each script has seven words, so the index kPreviewWord (3) is valid in all three lists; the
// empty list at the end has no such word.
QStringList sampleWords(CaptionScript script)
{
    switch (script) {
    case CaptionScript::hinglish:
        return {"Base", "case", "ke", "bina", "recursion", "rukega", "nahi"};
    case CaptionScript::hindi:
        return {"base", "case", QStringLiteral("के"), QStringLiteral("बिना"), "recursion", QStringLiteral("रुकेगा"),
                QStringLiteral("नहीं")};
    case CaptionScript::english:
        return {"Without", "a", "base", "case,", "recursion", "never", "stops"};
    }
    return {};
}

double previewFontSize(double captionSize) { return 26 * captionSize; }

QString ModelCardState::downloadLine() const
{
    return size + (installed ? TranscriptionAboutTexts::downloadedSuffix : TranscriptionAboutTexts::downloadSuffix);
}

Symbol ModelCardState::downloadSymbol() const { return installed ? Symbol::checkmarkCircle : Symbol::arrowDownCircle; }

Symbol ModelCardState::selectionSymbol() const { return selected ? Symbol::largecircleFillCircle : Symbol::circle; }

std::vector<ModelCardState> modelCards(WhisperModel chosen, const TranscriptionService *transcriber)
{
    using T = TranscriptionAboutTexts;
    const auto installed = [transcriber](WhisperModel model) {
        return !transcriber || transcriber->isDownloaded(repositoryName(model));
    };
    // The last three values are selected, installed and recommended, in field order. All are bool,
    // so a swap would still compile.
    return {
        {WhisperModel::small, T::smallTitle, T::smallSize, T::smallSpeed, T::smallAccuracy,
         chosen == WhisperModel::small, installed(WhisperModel::small), false},
        {WhisperModel::largeV3, T::largeTitle, T::largeSize, T::largeSpeed, T::largeAccuracy,
         chosen == WhisperModel::largeV3, installed(WhisperModel::largeV3), true},
    };
}

std::optional<QUrl> licenceURL(const QString &family, const QList<QUrl> &urls)
{
    // "Open Sans" becomes "OpenSans" and matches a file such as OpenSans-License.txt. Only the
    // last part of the URL's path is compared, and the order of urls decides between several
    // matches.
    QString prefix = family;
    prefix.remove(QLatin1Char(' '));
    for (const QUrl &url : urls)
        if (QFileInfo(url.path()).fileName().startsWith(prefix, Qt::CaseSensitive))
            return url;
    return std::nullopt;
}

QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build)
{
    const auto orElse = [](const std::optional<QString> &value, const QString &fallback) {
        return value && !value->isEmpty() ? *value : fallback;
    };
    // Both values go into one arg call, so a "%2" inside the version would not be taken for the
    // build's place.
    return TranscriptionAboutTexts::version.arg(orElse(shortVersion, TranscriptionAboutTexts::fallbackVersion),
                                                orElse(build, TranscriptionAboutTexts::fallbackBuild));
}

} // namespace qs::SettingsPresenter
