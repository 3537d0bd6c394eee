#pragma once

#include "app/app_model.h"
#include "ui/kit/refresh_gate.h"
#include "ui/views/pill_menu.h"

class QMenu;

namespace qs {

namespace MicrophoneMenuPresenter {
// The current microphone's name, or "No microphone".
QString title(const std::optional<MicrophoneInfo> &current);
} // namespace MicrophoneMenuPresenter

// The microphone pill: the current microphone's name, opening a menu of every
// microphone. A choice goes to AppModel::chooseMicrophone, which restarts the
// level meter on it while the panel is open.
class MicrophoneMenu : public PillMenu {
    Q_OBJECT
public:
    explicit MicrophoneMenu(AppModel &model, QWidget *parent = nullptr);

    QMenu *choices() const { return choices_; }
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();

    AppModel &model_;
    QMenu *choices_;
    RefreshGate *gate_;
    Presented<QList<MicrophoneInfo>> presented_;
};

} // namespace qs
