/*
 * Pure functions that turn sign-in state, entrance progress and available area into plain values
 * for the widgets to show; they keep no state of their own.
 */
#include "ui/settings/sign_in_presenter.h"

#include <algorithm>

namespace qs {

SignInFormView signInForm(const SignInState &state)
{
    SignInFormView view;
    view.sendTitle = SignInTexts::send;
    switch (state.kind) {
    // Idle keeps the view's defaults: entry body, enabled button, no spinner and no failure.
    case SignInState::Kind::idle:
        break;
    case SignInState::Kind::working:
        view.spinner = true;
        view.sendTitle = SignInTexts::working;
        view.sendEnabled = false;
        break;
    case SignInState::Kind::failed:
        view.failure = state.text;
        break;
    case SignInState::Kind::sent:
        view.body = SignInFormView::Body::sent;
        view.sentDetail = SignInTexts::sentDetailBefore + state.text + QLatin1Char('.');
        break;
    }
    return view;
}

GateChild gateChild(bool introShown, const SignInState &state)
{
    return !introShown && state.kind == SignInState::Kind::idle ? GateChild::intro : GateChild::screen;
}

IntroBlockLook introBlockLook(IntroBlock block, double progress, bool reduceMotion)
{
    IntroBlockLook look;
    // Only the opacity is clamped, so a spring may overshoot in the movement: progress 1.05 gives
    // opacity 1, scale 1.009 and slide -0.5.
    look.opacity = std::clamp(progress, 0.0, 1.0);
    if (reduceMotion)
        return look;
    if (block == IntroBlock::mark)
        look.scale = 0.82 + 0.18 * progress;
    else
        look.slide = 10 * (1 - progress);
    return look;
}

ShowcaseGeometry showcaseGeometry(const QSizeF &area)
{
    ShowcaseGeometry g;
    // For 1000 × 600 the candidates are 760, 690 and 620, so the board is 620 wide and the reel
    // 186. The outer maximum turns a negative area into 0.
    g.boardWidth = std::max(0.0, std::min({0.76 * area.width(), 1.15 * area.height(), 620.0}));
    g.reelWidth = 0.3 * g.boardWidth;
    g.reelHeight = g.reelWidth * 16 / 9;
    g.captionPoints = std::max(0.075 * g.reelWidth, 10.0);
    g.boardTrailing = 0.9 * g.reelWidth;
    g.boardBelow = 0.55 * g.reelWidth;
    g.captionLift = 0.04 * g.reelWidth;
    return g;
}

} // namespace qs
