/*
 * Puts the settings together: the tab bar in a header, and below it a scrolling area that holds
 * one pane at a time. The tab bar and this view meet only in AppModel::settingsTab, whose change
 * signal makes the view replace its pane through showTab(). Panes are built afresh on each switch,
 * so anything a pane keeps only in its own widgets is lost when the tab changes.
 */
#include "ui/settings/settings_view.h"

#include "app/app_model.h"
#include "design/shape.h"
#include "ui/kit/text_label.h"
#include "ui/settings/account_panel.h"
#include "ui/settings/settings_about.h"
#include "ui/settings/settings_ai.h"
#include "ui/settings/settings_captions.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_general.h"
#include "ui/settings/settings_recording.h"
#include "ui/settings/settings_tab_bar.h"
#include "ui/settings/settings_texts.h"
#include "ui/settings/settings_transcription.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qs {

void followTypeScale(QWidget *view, AppModel &model)
{
    SettingsControls::watch(view, model, {&AppModel::typeScaleChanged}, [view] {
        // The children are looked up when the signal arrives, not when it is connected, so a pane
        // built later is included. Each one has to drop its cached size hint, or the layouts would
        // go on using the old text size.
        for (QWidget *child : view->findChildren<QWidget *>())
            child->updateGeometry();
        view->updateGeometry();
        view->update();
    });
}

SettingsView::SettingsView(AppModel &model, LectureStore &store, Scheduler &scheduler, SettingsPlacement placement,
                           SettingsEnvironment environment, QWidget *parent)
    : QWidget(parent),
      model_(model),
      store_(store),
      scheduler_(scheduler),
      placement_(placement),
      environment_(std::move(environment)),
      tabBar_(new SettingsTabBar(model)),
      area_(new QScrollArea)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setSpacing(24);
    // The title needs 32 above it; without a title the tab bar starts at 24.
    header->setContentsMargins(32, placement == SettingsPlacement::embedded ? 32 : 24, 32, 24);
    if (placement == SettingsPlacement::embedded) {
        title_ = new TextLabel(SettingsWindowTexts::title, TypeStyle::h1, ColorToken::ink);
        title_->setHeading(true);
        header->addWidget(title_);
    }
    header->addWidget(tabBar_);
    column->addLayout(header);

    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    // A pane narrower than its controls scrolls sideways rather than cutting them off.
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    paneRow_ = new QHBoxLayout(content);
    paneRow_->setContentsMargins(32, 0, 32, 32);
    paneRow_->setSpacing(0);
    // This empty item stays behind the pane and takes the width the pane may not use. In a
    // viewport 1000 wide, 936 remain between the margins: 760 for the pane and 176 here.
    paneRow_->addStretch(0);
    area_->setWidget(content);
    column->addWidget(area_, 1);

    SettingsControls::watch(this, model, {&AppModel::settingsTabChanged}, [this] {
        // Skips the rebuild when the wanted pane is already there, which would throw away its
        // widgets for nothing. A null pane_ forces a build.
        if (!pane_ || model_.settingsTab() != paneTab_)
            showTab(model_.settingsTab());
    });
    followTypeScale(this, model);
    showTab(model.settingsTab());
}

// The new pane has no parent yet; the caller must put it in a layout or delete it. A value outside
// the listed tabs gives an empty widget, so the result is not null.
QWidget *SettingsView::makePane(SettingsTab tab, AppModel &model, LectureStore &store, Scheduler &scheduler,
                                const SettingsEnvironment &environment)
{
    switch (tab) {
    case SettingsTab::general: return new GeneralSettings(model, environment);
    case SettingsTab::recording: return new RecordingSettings(model);
    case SettingsTab::captions: return new CaptionSettings(model);
    case SettingsTab::account: return new AccountPanel(model, store, scheduler);
    case SettingsTab::ai: return new AISettings(model);
    case SettingsTab::transcription: return new TranscriptionSettings(model);
    case SettingsTab::about: return new AboutSettings(environment);
    }
    return new QWidget;
}

void SettingsView::showTab(SettingsTab tab)
{
    // Deleting the widget also takes it out of the row, so the next one can go in at index 0. On
    // the first call pane_ is null and this does nothing.
    delete pane_;
    paneTab_ = tab;
    pane_ = makePane(tab, model_, store_, scheduler_, environment_);
    pane_->setMaximumWidth(kPaneWidth);
    // Only the horizontal policy is replaced; the pane keeps its own vertical one.
    QSizePolicy policy = pane_->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    pane_->setSizePolicy(policy);
    // The pane takes the width up to its limit; the space beyond stays empty.
    paneRow_->insertWidget(0, pane_, 1);
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintWindowBackground(painter, QRectF(rect()));
}

} // namespace qs
