#pragma once

#include "ui/kit/animator.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/text_block.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace qs {

class AppModel;
class SignInScreen;

// The short animated introduction before the sign-in screen: the brand mark,
// then the name with the tagline, then one line about the product, each after
// the one before it; it ends by itself, or at once on a click, Return or the
// accessibility action "Continue". It ends once each time it comes on screen;
// leaving the screen cancels its sequence.
class LaunchIntro : public QWidget {
    Q_OBJECT
public:
    LaunchIntro(Scheduler &scheduler, std::function<void()> done, QWidget *parent = nullptr);

    int step() const { return step_; }
    // Ends the introduction (calls done) unless it has ended already.
    void finish();

    static inline const QString continueAction = QStringLiteral("Continue");
    // Each block's entrance from 0 to 1.
    double progress(int block) const { return blocks_[size_t(block)].value(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void schedule(size_t stage);
    void setStep(int step);
    TextBlock line() const;

    Scheduler &scheduler_;
    std::function<void()> done_;
    int step_ = 0;
    bool ended_ = false;
    std::optional<Scheduler::TaskId> pending_;
    std::array<Animator, 3> blocks_;
};

// What the main window shows while sign-in is required: the introduction once
// per app model (unless a sign-in is already under way), then the sign-in
// screen.
class SignInGate : public QWidget {
    Q_OBJECT
public:
    SignInGate(AppModel &model, Scheduler &scheduler, QWidget *parent = nullptr);

    LaunchIntro *intro() const { return intro_; }
    SignInScreen *screen() const { return screen_; }
    bool showsIntro() const;
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();
    void finish();

    AppModel &model_;
    LaunchIntro *intro_;
    SignInScreen *screen_;
    QGraphicsOpacityEffect *screenFade_;
    Animator fade_;
    bool fadeNext_ = false;
    RefreshGate *gate_;
};

} // namespace qs
