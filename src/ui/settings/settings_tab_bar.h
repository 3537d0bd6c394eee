#pragma once

#include "app/app_types.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <vector>

namespace qs {

class AppModel;

// One capsule tab: highlight fill and a 2-point outline when selected, else
// surface with a 1.5-point ink outline. Its state comes from the model only.
class SettingsTabButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kPadding = 14;

    SettingsTabButton(SettingsTab tab, QWidget *parent = nullptr);
    SettingsTab tab() const { return tab_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    SettingsTab tab_;
};

// The seven tabs in a row that scrolls sideways, without scroll bars, on a
// window too narrow for them. Bound to AppModel::settingsTab.
class SettingsTabBar : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsTabBar(AppModel &model, QWidget *parent = nullptr);

    SettingsTabButton *button(SettingsTab tab) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void refresh();

    AppModel &model_;
    std::vector<SettingsTabButton *> buttons_;
};

} // namespace qs
