#pragma once

#include "app/app_types.h"
#include "capture/record_shortcut.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenuBar;

namespace qs {

class AppModel;

// The menu key of the record shortcut: the lowercased one-grapheme label with
// command → Ctrl, option → Alt, control → Meta, shift → Shift.
struct MenuShortcut {
    Qt::KeyboardModifiers modifiers;
    QString key;

    bool operator==(const MenuShortcut &) const = default;
    QKeySequence sequence() const;
};
std::optional<MenuShortcut> menuShortcut(const RecordShortcut &shortcut);

// What the recording items show for a phase.
struct RecordingCommands {
    QString recordTitle;
    QString pauseTitle;
    bool pauseEnabled = false;

    bool operator==(const RecordingCommands &) const = default;
};
RecordingCommands recordingCommands(const RecordingPhase &phase);

// The library window's menus: File (recording, settings, close, quit), Go
// (library, notes, reels) and Window (library, states). Titles and enabling
// follow the model.
class QuillsteadCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &window)> openWindow; // "library", "states"
        std::function<void()> openSettings;
        std::function<void()> closeWindow;
        std::function<void()> quit;
    };

    static inline const QString startRecording = QStringLiteral("Start Recording");
    static inline const QString stopRecording = QStringLiteral("Stop Recording");
    static inline const QString pauseRecording = QStringLiteral("Pause Recording");
    static inline const QString resumeRecording = QStringLiteral("Resume Recording");

    QuillsteadCommands(AppModel &model, Actions actions, QObject *parent = nullptr);

    // Adds the three menus to bar.
    void install(QMenuBar *bar);

    // Go: closes the open class, selects the list and brings the library window forward.
    void go(SidebarItem item);

    QAction *recordAction() const { return record_; }
    QAction *pauseAction() const { return pause_; }

private:
    void refresh();

    AppModel &model_;
    Actions actions_;
    QAction *record_ = nullptr;
    QAction *pause_ = nullptr;
    QAction *settings_ = nullptr;
    QAction *close_ = nullptr;
    QAction *quit_ = nullptr;
    QList<QAction *> goActions_;
    QList<QAction *> windowActions_;
};

} // namespace qs
