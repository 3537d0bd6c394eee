/*
 * Builds the captions pane, where a preview shows the effect of the default script and the caption
 * size. The size pills and the burn-in switch come bound to the model from SettingsControls. The
 * script toggle and the preview have no such binding, so one shared refresh reads the model and
 * updates both, once at the start and then after each change of script or size.
 */
#include "ui/settings/settings_captions.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "ui/kit/board_art.h"
#include "ui/kit/caption_line.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/segmented_pills.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_group.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qs {

using T = SettingsPaneTexts;
namespace P = SettingsPresenter;

CaptionPreview::CaptionPreview(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(T::preview);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CaptionPreview::setCaption(const QStringList &words, double fontSize)
{
    // Skips the repaint when nothing differs, as one refresh serves both settings and may bring
    // the same values again.
    if (words == words_ && fontSize == fontSize_)
        return;
    words_ = words;
    fontSize_ = fontSize;
    update();
}

// Paints from back to front: the enlarged board, the caption, then the border. The outer save
// holds the rounded clip and the inner one the scaling, so the caption is clipped but not
// enlarged.
void CaptionPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const QPainterPath shape = roundedRectPath(frame, metrics::Radius::inner);
    painter.save();
    painter.setClipPath(shape);
    // The board at 1.5 times about its centre, without the pen.
    painter.save();
    // Moving the centre to the origin and back keeps it fixed while the board grows. In a frame
    // 480 wide, x = 80 lands on 0 and x = 400 on 480, so the outer parts of the board fall outside
    // the clip.
    painter.translate(frame.center());
    painter.scale(1.5, 1.5);
    painter.translate(-frame.center());
    BoardArt::paintBoard(painter, frame, BoardSketch::recursionTree, false, 0.5);
    painter.restore();
    // The caption stands on the bottom edge of this area and grows upwards. In a 480 by 200 frame
    // the area is 416 wide and ends at 176, so a caption 40 high starts at 136. Height and
    // painting must use the same words, size and width, or the text would not fit its box.
    const QRectF line = frame.adjusted(32, 0, -32, -24);
    const double height = CaptionLine::heightFor(words_, P::kPreviewWord, fontSize_, line.width());
    CaptionLine::paint(painter, QRectF(line.left(), line.bottom() - height, line.width(), height), words_,
                       P::kPreviewWord, fontSize_);
    painter.restore();
    // Drawn after the clip is lifted, so the border covers the edge where the board was cut and is
    // not cut itself.
    paintInkBorderedStroke(painter, frame, metrics::Radius::inner, metrics::Stroke::border, Palette::ink());
}

CaptionSettings::CaptionSettings(AppModel &model, QWidget *parent)
    : QWidget(parent),
      preview_(new CaptionPreview),
      size_(SettingsControls::boundPills(model, P::captionSizeOptions(), &AppModel::captionSize,
                                         &AppModel::setCaptionSize, &AppModel::captionSizeChanged)),
      burnIn_(SettingsControls::boundSwitch(model, T::burnIn, &AppModel::burnInCaptions, &AppModel::setBurnInCaptions,
                                            &AppModel::burnInCaptionsChanged))
{
    // The callbacks below can run after the constructor, so they hold the model through a
    // QPointer, which turns null when the model is destroyed. Reading then gives hinglish and
    // writing does nothing.
    QPointer<AppModel> owner(&model);
    script_ = new ScriptToggle([owner] { return owner ? owner->defaultScript() : CaptionScript::hinglish; },
                               [owner](const CaptionScript &script) {
                                   if (owner)
                                       owner->setDefaultScript(script);
                               });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *script = new SettingsGroup(T::script);
    script->addRow(new SettingRow(T::defaultScript, T::defaultScriptDetail, script_));
    column->addWidget(script);

    auto *style = new SettingsGroup(T::style);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(16);
    stack->addWidget(preview_);
    stack->addWidget(new SettingRow(T::captionSize, std::nullopt, size_));
    stack->addWidget(new RowDivider);
    stack->addWidget(new SettingRow(T::burnIn, T::burnInDetail, burnIn_));
    style->addWidget(content);
    column->addWidget(style);
    column->addStretch(1);

    const auto refresh = [this, owner] {
        if (!owner)
            return;
        script_->refresh();
        preview_->setCaption(P::sampleWords(owner->defaultScript()), P::previewFontSize(owner->captionSize()));
    };
    SettingsControls::watch(this, model, {&AppModel::defaultScriptChanged, &AppModel::captionSizeChanged}, refresh);
    // watch acts only on later changes, so without this first call the preview would have no words
    // until a setting moved.
    refresh();
}

} // namespace qs
