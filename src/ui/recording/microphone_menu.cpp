/*
 * Keeps the pill's title and its menu in step with the model's microphones. Both model signals go
 * through the gate to refresh, which sets the title and accessible name on each run but rebuilds
 * the menu just when the list has changed. A triggered entry calls back into the model with its
 * microphone's id.
 */
#include "ui/recording/microphone_menu.h"

#include "ui/recording/recording_texts.h"

#include <QMenu>

namespace qs {

namespace MicrophoneMenuPresenter {

QString title(const std::optional<MicrophoneInfo> &current)
{
    return current ? current->name : RecordingTexts::noMicrophone;
}

} // namespace MicrophoneMenuPresenter

MicrophoneMenu::MicrophoneMenu(AppModel &model, QWidget *parent)
    : PillMenu(MicrophoneMenuPresenter::title(model.currentMicrophone()), Symbol::mic, true, nullptr, parent),
      model_(model), choices_(new QMenu(this)), gate_(new RefreshGate(this, [this] { refresh(); }))
{
    setMenu(choices_);
    gate_->watch(&model, &AppModel::microphonesChanged);
    gate_->watch(&model, &AppModel::selectedMicIDChanged);
    refresh();
}

void MicrophoneMenu::refresh()
{
    setTitle(MicrophoneMenuPresenter::title(model_.currentMicrophone()));
    setAccessibleName(RecordingTexts::microphoneField + QStringLiteral(": ") + text());
    if (!presented_.update(model_.microphones()))
        return;
    // Clearing deletes the old actions together with their connections, so rebuilding does not
    // pile up handlers.
    choices_->clear();
    for (const MicrophoneInfo &microphone : model_.microphones()) {
        // A menu reads "&" as a mnemonic mark.
        QAction *action = choices_->addAction(QString(microphone.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The handler outlives this loop, so it keeps its own copy of the id.
        const QString id = microphone.id;
        QPointer<AppModel> owner(&model_);
        connect(action, &QAction::triggered, this, [owner, id] {
            if (owner)
                owner->chooseMicrophone(id);
        });
    }
}

} // namespace qs
