#pragma once

#include "app/app_model.h"
#include "ui/settings/settings_presenter.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace qs {

class InkSwitch;
class SegmentedPills;

// Controls bound straight to a setting of the app model: a click writes the
// setting at once, and every change of the setting, from here or from any
// other view, moves the control.
namespace SettingsControls {

using BoolGetter = bool (AppModel::*)() const;
using BoolSetter = void (AppModel::*)(bool);
using DoubleGetter = double (AppModel::*)() const;
using DoubleSetter = void (AppModel::*)(double);
using Changed = void (AppModel::*)();

InkSwitch *boundSwitch(AppModel &model, const QString &label, BoolGetter get, BoolSetter set, Changed changed);
// Not compact; an option per value.
SegmentedPills *boundPills(AppModel &model, const std::vector<SettingsPresenter::PillOption> &options,
                           DoubleGetter get, DoubleSetter set, Changed changed);

// Calls refresh on the next event-loop turn after any of the model's signals.
void watch(QObject *owner, AppModel &model, std::initializer_list<Changed> signals_, std::function<void()> refresh);

} // namespace SettingsControls

} // namespace qs
