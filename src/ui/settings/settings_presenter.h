#pragma once

#include "app/app_types.h"
#include "library/lecture.h"
#include "ui/kit/symbol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace qs {

class TranscriptionService;

// What the settings panes show, worked out from plain values.
namespace SettingsPresenter {

QString tabTitle(SettingsTab tab);

// The text-size slider has positions 0 to kTextSizeSteps, one per 0.05 from 0.85.
inline constexpr int kTextSizeSteps = 9;
inline constexpr double kMinTypeScale = 0.85;
inline constexpr double kMaxTypeScale = 1.3;
// 0.85 + 0.05 × position, rounded to two decimals; positions outside are clamped.
double typeScaleAt(int position);
// The nearest position of a scale, clamped to the slider.
int textSizePosition(double scale);
// The scale × 100 cut toward zero, and "%"; a non-finite scale shows "0%".
QString textSizeDetail(double scale);

// The option values and titles of the two segmented choices.
struct PillOption {
    double value;
    QString title;
};
const std::vector<PillOption> &speedUpOptions();
const std::vector<PillOption> &captionSizeOptions();

// The preview's caption words and font size (26 × caption size).
QStringList sampleWords(CaptionScript script);
inline constexpr int kPreviewWord = 3;
double previewFontSize(double captionSize);

// One selectable speech-model card.
struct ModelCardState {
    WhisperModel model;
    QString title;
    QString size;
    QString speed;
    QString accuracy;
    bool selected = false;
    bool installed = false;
    bool recommended = false;

    // ", downloaded" or " download" after the size.
    QString downloadLine() const;
    Symbol downloadSymbol() const;
    Symbol selectionSymbol() const;
    friend bool operator==(const ModelCardState &, const ModelCardState &) = default;
};
// Small, then Large v3 turbo. Without a transcription service both count as downloaded.
std::vector<ModelCardState> modelCards(WhisperModel chosen, const TranscriptionService *transcriber);

// The licence file of a font family: the first URL whose file name begins
// with the family's name without spaces (case-sensitive); none when no name does.
std::optional<QUrl> licenceURL(const QString &family, const QList<QUrl> &urls);

// "Version 0.1.0 (1)"; an absent or empty part takes "0.1.0" or "1".
QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build);

} // namespace SettingsPresenter

} // namespace qs
