#pragma once

#include "ui/kit/animator.h"
#include "ui/views/folder_picker.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QShortcut;

namespace qs {

class AppModel;
class PrimaryButton;
class Scheduler;
class SecondaryButton;
class StepDots;

// The first-run walk-through: the step of AppModel::onboardingStep above a
// footer with the step dots, Back and Continue ("Start teaching" on the last
// step). Return and Enter go on, Escape goes back. A new step slides in from
// the trailing edge as it fades in, the old one fades out; under reduce motion
// they only fade. Finishing marks onboarding complete, then calls onFinish once.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(AppModel &model, Scheduler &scheduler, std::function<void()> onFinish,
                   FolderChooser chooser = {}, QWidget *parent = nullptr);

    QWidget *step() const { return step_; }
    int shownStep() const { return shown_; }
    StepDots *dots() const { return dots_; }
    SecondaryButton *backButton() const { return back_; }
    PrimaryButton *primaryButton() const { return primary_; }
    // The step going out, while it fades.
    QWidget *leavingStep() const { return leaving_; }

    void next();
    void back();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void go(int step);
    void showStep(int step);
    void refreshFooter();
    void placeSteps();
    void settle();

    AppModel &model_;
    Scheduler &scheduler_;
    std::function<void()> onFinish_;
    FolderChooser chooser_;
    QWidget *stage_;
    QPointer<QWidget> step_;
    QPointer<QWidget> leaving_;
    int shown_ = 0;
    bool finished_ = false;
    bool slides_ = true;
    Animator transition_{1};
    StepDots *dots_;
    SecondaryButton *back_;
    PrimaryButton *primary_;
};

} // namespace qs
