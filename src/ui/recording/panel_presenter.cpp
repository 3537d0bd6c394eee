/*
 * Turns the app model's state into the plain values the menu-bar panel shows. PanelInputs::of
 * takes one snapshot of the model, and the presenter functions work from their arguments alone, so
 * they can run without a model. Most cases are chosen by the recording phase; the permission and
 * disk cards depend on their own flags, and an empty optional means the card is hidden.
 */
#include "ui/recording/panel_presenter.h"

#include "app/app_model.h"
#include "library/format.h"
#include "ui/recording/recording_texts.h"
#include "ui/views/state_banners.h"

namespace qs {

PanelInputs PanelInputs::of(const AppModel &model)
{
    // Values are matched by position, so their order must follow the members of PanelInputs.
    return {model.phase(),
            model.needsScreenPermission(),
            model.permission(CapturePermission::screenRecording),
            model.isDiskAlmostFull(),
            model.freeDiskBytes(),
            model.requiresSignIn(),
            model.elapsed(),
            model.recordShortcut().symbols()};
}

namespace MenuBarPanelPresenter {

using Kind = RecordingPhase::Kind;

PanelChip chip(const RecordingPhase &phase)
{
    switch (phase.kind) {
    case Kind::idle:
        return {RecordingTexts::ready, ColorToken::success};
    case Kind::countdown:
        return {RecordingTexts::startingIn + QString::number(phase.count), ColorToken::accent};
    case Kind::starting:
        return {RecordingTexts::starting, ColorToken::accent};
    case Kind::recording:
        return {RecordingTexts::recording, ColorToken::danger};
    case Kind::paused:
        return {RecordingTexts::paused, ColorToken::muted};
    case Kind::saving:
        // Saving leaves the switch for the return below, which gives the function a result on
        // every path. Without a default label, compilers can warn about a kind that is not
        // handled.
        break;
    }
    return {RecordingTexts::saving, ColorToken::accent};
}

// A countdown is neither active nor busy: it gives {false, true}, the idle look with the button
// enabled, while starting gives {false, false}.
PanelRecordButton recordButton(const RecordingPhase &phase)
{
    const bool active = phase.is(Kind::recording) || phase.is(Kind::paused);
    const bool busy = phase.is(Kind::starting) || phase.is(Kind::saving);
    return {active, !busy};
}

PanelPauseButton pauseButton(const RecordingPhase &phase)
{
    if (phase.is(Kind::paused))
        return {RecordingTexts::resume, Symbol::playFill};
    return {RecordingTexts::pause, Symbol::pauseFill};
}

PanelRecordBlock recordBlock(const PanelInputs &inputs)
{
    PanelRecordBlock block;
    if (inputs.phase.is(Kind::recording) || inputs.phase.is(Kind::paused)) {
        block.showsTime = true;
        block.time = Format::duration(inputs.elapsed);
        block.pause = pauseButton(inputs.phase);
        // Text and keys stay empty here, just as time and pause stay at their defaults below.
        return block;
    }
    // Saving wins over a required sign-in. The shortcut keys are filled in for all three texts.
    if (inputs.phase.is(Kind::saving))
        block.text = RecordingTexts::savingClass;
    else if (inputs.requiresSignIn)
        block.text = RecordingTexts::signInToRecord;
    else
        block.text = RecordingTexts::startRecording;
    block.keys = inputs.shortcutKeys;
    return block;
}

std::optional<QString> permissionCard(const PanelInputs &inputs)
{
    if (!inputs.needsScreenPermission)
        return std::nullopt;
    // Any state other than notAsked leads to the settings title.
    return inputs.screenPermission == PermissionState::notAsked ? RecordingTexts::allow : RecordingTexts::openSettings;
}

std::optional<QString> diskCard(const PanelInputs &inputs)
{
    if (!inputs.diskAlmostFull)
        return std::nullopt;
    return DiskSpace::shortText(inputs.freeDiskBytes);
}

bool fieldsEnabled(const RecordingPhase &phase)
{
    return phase.is(Kind::idle);
}

} // namespace MenuBarPanelPresenter

} // namespace qs
