#pragma once

#include "ui/kit/refresh_gate.h"
#include "ui/settings/settings_presenter.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace qs {

class AppModel;

// A selectable speech-model card: the choice circle and "Recommended",
// the title, then speed, accuracy and the download line.
class ModelCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModelCard(SettingsPresenter::ModelCardState state, QWidget *parent = nullptr);

    const SettingsPresenter::ModelCardState &state() const { return state_; }
    void setState(const SettingsPresenter::ModelCardState &state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsPresenter::ModelCardState state_;
};

// The transcription pane: the two model cards and the privacy note.
class TranscriptionSettings : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptionSettings(AppModel &model, QWidget *parent = nullptr);
    ModelCard *card(int index) const { return cards_[size_t(index)]; }

private:
    void refresh();

    AppModel &model_;
    std::vector<ModelCard *> cards_;
    Presented<std::vector<SettingsPresenter::ModelCardState>> presented_;
};

} // namespace qs
