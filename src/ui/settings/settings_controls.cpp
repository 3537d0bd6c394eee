/*
 * Ties controls to settings of the model through pointers to its getter, setter and change signal.
 * A user's action calls the setter; the signal then leads through watch to a refresh that reads
 * the getter. The model is held by QPointer, so callbacks that outlive it do nothing or fall back
 * to 0.
 */
#include "ui/settings/settings_controls.h"

#include "ui/kit/ink_switch.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/segmented_pills.h"

namespace qs::SettingsControls {

void watch(QObject *owner, AppModel &model, std::initializer_list<Changed> signals_, std::function<void()> refresh)
{
    auto *gate = new RefreshGate(owner, std::move(refresh));
    for (const Changed signal : signals_)
        gate->watch(&model, signal);
}

InkSwitch *boundSwitch(AppModel &model, const QString &label, BoolGetter get, BoolSetter set, Changed changed)
{
    auto *control = new InkSwitch((model.*get)(), label);
    QPointer<AppModel> owner(&model);
    // Listens to clicked, which only a user's action sends. setChecked in the refresh below does
    // not send it, so a change from the model is not written back.
    QObject::connect(control, &QAbstractButton::clicked, control, [owner, set](bool on) {
        if (owner)
            (owner.data()->*set)(on);
    });
    watch(control, model, {changed}, [control, owner, get] {
        if (owner && control->isChecked() != (owner.data()->*get)())
            control->setChecked((owner.data()->*get)());
    });
    return control;
}

SegmentedPills *boundPills(AppModel &model, const std::vector<SettingsPresenter::PillOption> &options,
                           DoubleGetter get, DoubleSetter set, Changed changed)
{
    std::vector<SegmentedPills::Option> titles;
    std::vector<double> values;
    // Title and value of an option must keep the same index in both lists, as the pills get only
    // the titles and the binding only the values.
    for (const SettingsPresenter::PillOption &option : options) {
        titles.push_back({option.title});
        values.push_back(option.value);
    }
    auto *pills = new SegmentedPills(std::move(titles), std::nullopt);
    QPointer<AppModel> owner(&model);
    auto *binding = new SegmentedPillsOf<double>(
        pills, std::move(values), [owner, get] { return owner ? (owner.data()->*get)() : 0.0; },
        [owner, set](const double &value) {
            if (owner)
                (owner.data()->*set)(value);
        });
    watch(pills, model, {changed}, [binding] { binding->refresh(); });
    return pills;
}

} // namespace qs::SettingsControls
