#pragma once

#include "capture/record_shortcut.h"

#include <QObject>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qs {

class AppModel;
class DesktopNotifier;
class GlobalHotKey;
class TaskHandle;

// The application's life outside its windows: overlays and the record
// shortcut at launch, notifications of finished work, links handed in,
// refreshes when the application becomes active, and a quit that saves a
// recording first and never hangs.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // What the desktop provides, replaceable in tests.
    struct Seams {
        // The recording overlays, kept for the application's life.
        std::function<std::unique_ptr<QObject>(AppModel &)> overlays;
        // Registers the record shortcut (none: no shortcut); false when refused.
        // Unset: a GlobalHotKey on the X display.
        std::function<bool(const std::optional<RecordShortcut> &)> registerShortcut;
        // Ends the application.
        std::function<void()> quit;
        // The whole quit, saving and cancelling included, ends after this.
        std::chrono::milliseconds quitBound{std::chrono::seconds(75)};
    };

    static inline const QString notesReadyTitle = QStringLiteral("Notes ready");
    static inline const QString notesReadyBody = QStringLiteral(": open Quillstead to read and export them.");
    static inline const QString reelsReadyTitle = QStringLiteral("Reels ready");
    static inline const QString reelsReadyBody = QStringLiteral(": open Quillstead to watch them.");
    static inline const QString finishedTitle = QStringLiteral("Notes and reels are ready");
    static inline const QString finishedBody = QStringLiteral(": your notes PDF and reels are waiting in Quillstead.");
    static inline const QString unknownClass = QStringLiteral("Your class");

    AppDelegate(AppModel &model, DesktopNotifier &notifier, Seams seams, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Once the event loop runs.
    void launch();
    void becameActive();
    // Each link goes to the app model, one after the other.
    void openUrls(const QStringList &urls);
    // Quit now when nothing is unfinished; else save and cancel first. Later
    // requests join the running one.
    void requestQuit();

    bool isQuitting() const { return quitting_; }

    static QString shortcutRefusedText(const RecordShortcut &shortcut);

private:
    struct ShortcutPair {
        RecordShortcut shortcut;
        bool editing = false;
        bool operator==(const ShortcutPair &) const = default;
    };

    void registerShortcut();
    void processingFinished(const QUuid &id);
    void openNext();
    void finishQuit();

    AppModel &model_;
    DesktopNotifier &notifier_;
    Seams seams_;
    std::unique_ptr<QObject> overlays_;
    std::unique_ptr<GlobalHotKey> hotKey_;
    std::optional<ShortcutPair> lastPair_;
    std::deque<QString> links_;
    std::shared_ptr<TaskHandle> linkTask_;
    std::shared_ptr<TaskHandle> accountTask_;
    std::shared_ptr<TaskHandle> quitTask_;
    bool launched_ = false;
    bool quitting_ = false;
    bool quitDone_ = false;
};

} // namespace qs
