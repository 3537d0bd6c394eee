/*
 * Binds one pill per caption script to the caller's get and set functions, which the pills'
 * binding receives; the widget itself stores no script. The options and the values both follow
 * allCaptionScripts, so an index means the same script in both, and reordering only one would
 * select the wrong script.
 */
#include "ui/views/script_toggle.h"

#include "ui/kit/segmented_pills.h"

namespace qs {
namespace {

std::vector<SegmentedPills::Option> scriptOptions()
{
    std::vector<SegmentedPills::Option> options;
    for (CaptionScript script : allCaptionScripts)
        options.push_back({toggleTitle(script), QStringLiteral("Captions in ") + spokenName(script),
                           script == CaptionScript::hindi});
    return options;
}

std::vector<CaptionScript> scriptValues() { return {allCaptionScripts.begin(), allCaptionScripts.end()}; }

} // namespace

ScriptToggle::ScriptToggle(std::function<CaptionScript()> get, std::function<void(const CaptionScript &)> set,
                           bool compact, QWidget *parent)
    : QWidget(parent), pills_(new SegmentedPills(scriptOptions(), std::nullopt, compact, this))
{
    binding_ = new SegmentedPillsOf<CaptionScript>(pills_, scriptValues(), std::move(get), std::move(set));
    setAccessibleName(QStringLiteral("Caption script"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // No layout manages the pills, so they are sized by hand; the widget's own hints report the
    // same size.
    pills_->resize(pills_->sizeHint());
}

void ScriptToggle::refresh() { binding_->refresh(); }

QSize ScriptToggle::sizeHint() const { return pills_->sizeHint(); }
QSize ScriptToggle::minimumSizeHint() const { return pills_->sizeHint(); }

} // namespace qs
