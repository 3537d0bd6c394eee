/*
 * Runs the onboarding window with the model's step number as the only source of truth. Buttons and
 * keys just write that number; the watch set up in the constructor then sees the change on a later
 * event-loop turn, builds the new step and updates the footer. During a change two steps share the
 * stage, step_ coming in and leaving_ going out, and both are placed by hand from the one value of
 * transition_. When that value is exactly 1 the old step is dropped and the new one fills the
 * stage.
 */
#include "ui/settings/onboarding_view.h"

#include "app/app_model.h"
#include "design/metrics.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/settings/onboarding_permissions_step.h"
#include "ui/settings/onboarding_presenter.h"
#include "ui/settings/onboarding_setup_step.h"
#include "ui/settings/onboarding_step_dots.h"
#include "ui/settings/onboarding_texts.h"
#include "ui/settings/onboarding_welcome_step.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace qs {
namespace {

using Presenter = OnboardingPresenter::StepKind;

// The footer: surface with a 2-point ink rule along its top.
class Footer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::surface());
        painter.fillRect(QRectF(0, 0, width(), metrics::Stroke::border), Palette::ink());
    }
};

// Full opacity means no effect at all, so a step at rest is painted directly and not through an
// off-screen image. The widget owns its effect: setting null deletes it, and later frames of a
// fade reuse the one already installed.
void setOpacity(QWidget *widget, double opacity)
{
    if (!widget)
        return;
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect;
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

OnboardingView::OnboardingView(AppModel &model, Scheduler &scheduler, std::function<void()> onFinish,
                               FolderChooser chooser, QWidget *parent)
    : QWidget(parent),
      model_(model),
      scheduler_(scheduler),
      onFinish_(std::move(onFinish)),
      chooser_(std::move(chooser)),
      stage_(new QWidget),
      dots_(new StepDots(0, OnboardingPresenter::kStepCount)),
      back_(new SecondaryButton(OnboardingTexts::back)),
      primary_(new PrimaryButton(OnboardingTexts::next))
{
    setFixedSize(metrics::Size::onboardingWindow.toSize());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(stage_, 1);
    // The steps are children of the stage but in no layout, so nothing else would resize them with
    // it; the filter calls placeSteps for that.
    stage_->installEventFilter(this);
    auto *footer = new Footer;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(32, 16, 32, 16);
    row->setSpacing(16);
    row->addWidget(dots_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addWidget(primary_, 0, Qt::AlignVCenter);
    column->addWidget(footer);

    connect(back_, &QAbstractButton::clicked, this, [this] { back(); });
    connect(primary_, &QAbstractButton::clicked, this, [this] { next(); });
    // Window keys; a shortcut field that listens takes every key before them.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { next(); });
    // Escape needs its own check, because a hidden Back button does not stop a window shortcut: on
    // a step without Back it would otherwise ask for the step before.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (OnboardingPresenter::step(model_.onboardingStep()).showsBack)
            back();
    });

    connect(&transition_, &Animator::valueChanged, this, [this] { placeSteps(); });
    // The comparison with shown_ keeps a step that is already on the stage from being built and
    // animated again. The footer is refreshed either way.
    SettingsControls::watch(this, model, {&AppModel::onboardingStepChanged}, [this] {
        if (model_.onboardingStep() != shown_)
            showStep(model_.onboardingStep());
        refreshFooter();
    });
    followTypeScale(this, model);
    // The first step is simply there.
    showStep(model.onboardingStep());
    // With the value at 1, placeSteps gives the first step the whole stage and settles at once,
    // which undoes the start position that showStep has just set.
    transition_.setValue(1);
    placeSteps();
    refreshFooter();
}

void OnboardingView::next()
{
    const int current = model_.onboardingStep();
    if (!OnboardingPresenter::step(current).finishes) {
        go(current + 1);
        return;
    }
    if (finished_)
        return;
    // Set before the calls below, so a second click or Return, even one handled while onFinish_
    // runs, cannot finish twice. The model is marked complete first, so the callback already finds
    // it so.
    finished_ = true;
    model_.setOnboardingComplete(true);
    if (onFinish_)
        onFinish_();
}

void OnboardingView::back() { go(model_.onboardingStep() - 1); }

void OnboardingView::go(int step) { model_.setOnboardingStep(step); }

// Builds the step anew each time, also on the way back, so a choice that must outlast the step
// belongs in the model. The step shown until now becomes leaving_ and stays alive for the fade.
void OnboardingView::showStep(int step)
{
    // Still set only when the last change has not settled. Deleting it here keeps at most two
    // steps on the stage when the user moves on quickly.
    delete leaving_;
    leaving_ = step_;
    shown_ = step;
    switch (OnboardingPresenter::step(step).kind) {
    case Presenter::welcome: step_ = new WelcomeStep(scheduler_, stage_); break;
    case Presenter::permissions: step_ = new PermissionsStep(model_, scheduler_, stage_); break;
    case Presenter::setup: step_ = new SetupStep(model_, chooser_, stage_); break;
    }
    // Qt does not show a child that is added to a parent already on screen, so this call is needed
    // for each step after the first.
    step_->show();
    // Read once for each change and before the value is reset, so placeSteps uses one manner,
    // slide or fade, for the whole transition.
    slides_ = !reduceMotion();
    transition_.setValue(0);
    transition_.animateTo(1, Motion::layout(!slides_));
    placeSteps();
}

// Derives both places and opacities from the progress alone, so it can run at any time, also on a
// resize in mid-change. On a stage 800 wide at 0.25, the new step sits 600 to the right at opacity
// 0.25 and the old one stays put at 0.75. At 1.05 the offset is -40, while the clamps hold the
// opacities at 1 and 0.
void OnboardingView::placeSteps()
{
    const double progress = transition_.value();
    if (step_) {
        const int offset = slides_ ? int(std::round((1 - progress) * stage_->width())) : 0;
        step_->setGeometry(stage_->rect().translated(offset, 0));
        setOpacity(step_, std::clamp(progress, 0.0, 1.0));
    }
    if (leaving_) {
        leaving_->setGeometry(stage_->rect());
        setOpacity(leaving_, std::clamp(1 - progress, 0.0, 1.0));
    }
    // A spring passes 1 on its way; only its end value is exactly 1.
    if (progress == 1)
        settle();
}

void OnboardingView::settle()
{
    // Deleted later: this may run inside the old step's own signal.
    if (leaving_)
        leaving_->deleteLater();
    // Cleared by hand because deleteLater leaves the object alive for now; otherwise the next
    // showStep would still find it and delete it directly.
    leaving_ = nullptr;
    setOpacity(step_, 1);
}

void OnboardingView::refreshFooter()
{
    const OnboardingPresenter::Step step = OnboardingPresenter::step(model_.onboardingStep());
    dots_->setCurrent(model_.onboardingStep());
    back_->setVisible(step.showsBack);
    if (primary_->title() != step.primaryTitle)
        primary_->setTitle(step.primaryTitle);
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == stage_ && event->type() == QEvent::Resize)
        placeSteps();
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintWindowBackground(painter, QRectF(rect()));
}

} // namespace qs
