#pragma once

#include "app/app_types.h"
#include "capture/capture_permissions.h"
#include "design/color_token.h"
#include "ui/kit/symbol.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qs {

class AppModel;

// What the menu-bar panel reads of the app model, as plain values.
struct PanelInputs {
    RecordingPhase phase;
    bool needsScreenPermission = false;
    PermissionState screenPermission = PermissionState::granted;
    bool diskAlmostFull = false;
    qint64 freeDiskBytes = 0;
    bool requiresSignIn = false;
    double elapsed = 0;
    QStringList shortcutKeys;

    static PanelInputs of(const AppModel &model);
};

struct PanelChip {
    QString text;
    ColorToken dot;
    bool operator==(const PanelChip &) const = default;
};

struct PanelRecordButton {
    bool recording; // the recording look
    bool enabled;
    bool operator==(const PanelRecordButton &) const = default;
};

struct PanelPauseButton {
    QString title;
    Symbol symbol;
    bool operator==(const PanelPauseButton &) const = default;
};

// The record block below the button: the running time with the pause
// button, or a line of text with the shortcut's key caps.
struct PanelRecordBlock {
    bool showsTime = false;
    QString time;                // showsTime
    PanelPauseButton pause;      // showsTime
    QString text;                // otherwise
    QStringList keys;            // otherwise
    bool operator==(const PanelRecordBlock &) const = default;
};

namespace MenuBarPanelPresenter {
PanelChip chip(const RecordingPhase &phase);
PanelRecordButton recordButton(const RecordingPhase &phase);
PanelPauseButton pauseButton(const RecordingPhase &phase);
PanelRecordBlock recordBlock(const PanelInputs &inputs);
// The permission card's button title while the card shows.
std::optional<QString> permissionCard(const PanelInputs &inputs);
// The disk-space card's text while the card shows.
std::optional<QString> diskCard(const PanelInputs &inputs);
// Source, microphone and title can be changed only while idle.
bool fieldsEnabled(const RecordingPhase &phase);
} // namespace MenuBarPanelPresenter

} // namespace qs
