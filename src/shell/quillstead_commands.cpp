/*
 * Creates the menu actions of the library window and keeps the recording ones in line with the
 * model. The constructor makes the actions and connects them, either to the model directly or to
 * the callbacks in Actions; install() then places them in a menu bar. Phase and shortcut changes
 * both lead to refresh(), which takes its titles from recordingCommands() and its key from
 * menuShortcut(). Those two are free functions without side effects, so the rules can be checked
 * without any menu.
 */
#include "shell/quillstead_commands.h"

#include "app/app_model.h"
#include "library/grapheme.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace qs {

// The label is parsed as a key by itself and then joined with the modifiers: "r" with Ctrl and
// Shift is read as R and gives Ctrl+Shift+R. An empty label gives an empty sequence, meaning no
// shortcut.
QKeySequence MenuShortcut::sequence() const
{
    const QKeySequence key(this->key.toUpper());
    if (key.isEmpty())
        return {};
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

std::optional<MenuShortcut> menuShortcut(const RecordShortcut &shortcut)
{
    // A label such as "Space" has five graphemes and names a key rather than a character, so it
    // gets no menu key.
    if (graphemeCount(shortcut.keyLabel) != 1)
        return std::nullopt;
    // Qt itself reports Command as Control and Control as Meta on macOS, which this mapping
    // follows. Command and Shift with the label "R" give Ctrl, Shift and "r".
    Qt::KeyboardModifiers modifiers;
    if (shortcut.modifiers & RecordShortcut::commandKey)
        modifiers |= Qt::ControlModifier;
    if (shortcut.modifiers & RecordShortcut::optionKey)
        modifiers |= Qt::AltModifier;
    if (shortcut.modifiers & RecordShortcut::controlKey)
        modifiers |= Qt::MetaModifier;
    if (shortcut.modifiers & RecordShortcut::shiftKey)
        modifiers |= Qt::ShiftModifier;
    return MenuShortcut{modifiers, shortcut.keyLabel.toLower()};
}

// A paused recording still counts as active: it shows Stop and Resume, with pausing enabled. While
// recording the titles are Stop and Pause; in other phases they are Start and a disabled Pause.
RecordingCommands recordingCommands(const RecordingPhase &phase)
{
    const bool active = phase.is(RecordingPhase::Kind::recording) || phase.is(RecordingPhase::Kind::paused);
    return {active ? QuillsteadCommands::stopRecording : QuillsteadCommands::startRecording,
            phase.is(RecordingPhase::Kind::paused) ? QuillsteadCommands::resumeRecording
                                                   : QuillsteadCommands::pauseRecording,
            active};
}

QuillsteadCommands::QuillsteadCommands(AppModel &model, Actions actions, QObject *parent)
    : QObject(parent), model_(model), actions_(std::move(actions))
{
    record_ = new QAction(this);
    connect(record_, &QAction::triggered, &model_, [this] { model_.toggleRecording(); });
    pause_ = new QAction(this);
    pause_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    connect(pause_, &QAction::triggered, &model_, [this] { model_.togglePause(); });

    settings_ = new QAction(QStringLiteral("Settings…"), this);
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // On macOS the role moves the item into the application menu, wherever install() put it; the
    // Quit role below does the same.
    settings_->setMenuRole(QAction::PreferencesRole);
    connect(settings_, &QAction::triggered, this, [this] {
        if (actions_.openSettings)
            actions_.openSettings();
    });
    close_ = new QAction(QStringLiteral("Close Window"), this);
    close_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close_, &QAction::triggered, this, [this] {
        if (actions_.closeWindow)
            actions_.closeWindow();
    });
    quit_ = new QAction(QStringLiteral("Quit"), this);
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, this, [this] {
        if (actions_.quit)
            actions_.quit();
    });

    const std::pair<SidebarItem, QString> lists[] = {{SidebarItem::library, QStringLiteral("Library")},
                                                     {SidebarItem::notes, QStringLiteral("Notes")},
                                                     {SidebarItem::reels, QStringLiteral("Reels")}};
    int digit = 1;
    for (const auto &[item, title] : lists) {
        auto *action = new QAction(title, this);
        // Digits follow the order of the table: Library gets Ctrl+1, Notes Ctrl+2 and Reels
        // Ctrl+3. Reordering the rows changes the keys.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit++)));
        connect(action, &QAction::triggered, this, [this, item = item] { go(item); });
        goActions_.append(action);
    }
    // These ids go to openWindow unchanged and must match the ones the application defines its
    // windows under.
    for (const auto &[window, title] : {std::pair{QStringLiteral("library"), QStringLiteral("Library")},
                                        std::pair{QStringLiteral("states"), QStringLiteral("States")}}) {
        auto *action = new QAction(title, this);
        connect(action, &QAction::triggered, this, [this, window = window] {
            if (actions_.openWindow)
                actions_.openWindow(window);
        });
        windowActions_.append(action);
    }

    connect(&model_, &AppModel::phaseChanged, this, &QuillsteadCommands::refresh);
    connect(&model_, &AppModel::recordShortcutChanged, this, &QuillsteadCommands::refresh);
    // The record and pause actions have no titles until this first call.
    refresh();
}

// The menus only list the actions, which stay owned by this object, so it has to live as long as
// the bar is in use.
void QuillsteadCommands::install(QMenuBar *bar)
{
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(record_);
    file->addAction(pause_);
    file->addSeparator();
    file->addAction(settings_);
    file->addSeparator();
    file->addAction(close_);
    file->addAction(quit_);
    QMenu *go = bar->addMenu(QStringLiteral("&Go"));
    go->addActions(goActions_);
    QMenu *window = bar->addMenu(QStringLiteral("&Window"));
    window->addActions(windowActions_);
}

// The open lecture is cleared before the list is chosen, and the window comes last, so it comes
// forward with the model already changed.
void QuillsteadCommands::go(SidebarItem item)
{
    model_.setOpenLectureID(std::nullopt);
    model_.setSidebar(item);
    if (actions_.openWindow)
        actions_.openWindow(QStringLiteral("library"));
}

void QuillsteadCommands::refresh()
{
    const RecordingCommands state = recordingCommands(model_.phase());
    if (record_->text() != state.recordTitle)
        record_->setText(state.recordTitle);
    if (pause_->text() != state.pauseTitle)
        pause_->setText(state.pauseTitle);
    pause_->setEnabled(state.pauseEnabled);
    // A shortcut without a menu form yields an empty sequence, which also clears the key set for
    // an earlier one.
    const auto shortcut = menuShortcut(model_.recordShortcut());
    const QKeySequence sequence = shortcut ? shortcut->sequence() : QKeySequence();
    if (record_->shortcut() != sequence)
        record_->setShortcut(sequence);
}

} // namespace qs
