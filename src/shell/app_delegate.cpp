/*
 * Ties the application's events to the app model and the desktop notifier. Launching wires the
 * model's signals and callbacks, after which shortcut changes, finished work, links and activation
 * each arrive at a small handler here. Links wait in a queue whose next entry is started when the
 * running task ends, and quitting ends in one function that several paths may reach. The task
 * handles kept as members tell each handler whether its earlier work is still running.
 */
#include "shell/app_delegate.h"

#include "app/app_model.h"
#include "app/task_handle.h"
#include "capture/global_hot_key.h"
#include "library/lecture_store.h"
#include "shell/desktop_notifier.h"

#include <QCoreApplication>
#include <QTimer>

namespace qs {

AppDelegate::AppDelegate(AppModel &model, DesktopNotifier &notifier, Seams seams, QObject *parent)
    : QObject(parent), model_(model), notifier_(notifier), seams_(std::move(seams))
{
    // Filled in here so that finishQuit can call it without a check.
    if (!seams_.quit)
        seams_.quit = [] { QCoreApplication::quit(); };
}

// Defined here because the header only forward-declares GlobalHotKey, and its unique_ptr needs the
// full type to delete it.
AppDelegate::~AppDelegate() = default;

QString AppDelegate::shortcutRefusedText(const RecordShortcut &shortcut)
{
    return QStringLiteral("Another app is using ") + shortcut.display() +
           QStringLiteral(". Choose a different shortcut in Settings.");
}

void AppDelegate::launch()
{
    if (launched_)
        return;
    launched_ = true;
    if (seams_.overlays)
        overlays_ = seams_.overlays(model_);

    // The key object exists only when no replacement was passed in; the lambda reaches it through
    // hotKey_, so it must be created first.
    if (!seams_.registerShortcut) {
        hotKey_ = std::make_unique<GlobalHotKey>([this] { model_.toggleRecording(); });
        seams_.registerShortcut = [this](const std::optional<RecordShortcut> &shortcut) {
            return hotKey_->registerShortcut(shortcut);
        };
    }
    connect(&model_, &AppModel::recordShortcutChanged, this, &AppDelegate::registerShortcut);
    connect(&model_, &AppModel::isEditingShortcutChanged, this, &AppDelegate::registerShortcut);
    registerShortcut();

    model_.notesReady = [this](const QString &title) { notifier_.notify(notesReadyTitle, title + notesReadyBody); };
    model_.reelsReady = [this](const QString &title) { notifier_.notify(reelsReadyTitle, title + reelsReadyBody); };
    if (LectureStore *store = model_.store())
        connect(store, &LectureStore::lectureProcessingFinished, this, &AppDelegate::processingFinished);
}

void AppDelegate::registerShortcut()
{
    const ShortcutPair pair{model_.recordShortcut(), model_.isEditingShortcut()};
    // Both signals lead here, so an unchanged pair is dropped; the first call passes because
    // lastPair_ is still empty.
    if (lastPair_ == pair)
        return;
    lastPair_ = pair;
    // While the shortcut is edited, none is registered. Leaving the editor with the same shortcut
    // still changes the pair from editing to not editing, so it is registered again.
    const bool registered =
        seams_.registerShortcut(pair.editing ? std::nullopt : std::optional<RecordShortcut>(pair.shortcut));
    if (!registered)
        model_.show(shortcutRefusedText(pair.shortcut), ToastKind::error);
}

void AppDelegate::processingFinished(const QUuid &id)
{
    // Stays in the message when the store or the lecture is gone: "Your class: your notes PDF and
    // reels are waiting in Quillstead."
    QString title = unknownClass;
    if (LectureStore *store = model_.store())
        if (const auto lecture = store->lecture(id))
            title = lecture->title;
    notifier_.notify(finishedTitle, title + finishedBody);
}

void AppDelegate::becameActive()
{
    model_.refreshPermissions();
    // The library is left alone while a recording is in any phase but idle.
    if (model_.phase().is(RecordingPhase::Kind::idle))
        model_.reloadLibrary();
    if (accountTask_ && !accountTask_->isFinished())
        return;
    accountTask_ = TaskHandle::start([this](TaskHandle &) -> QCoro::Task<void> { co_await model_.refreshAccount(); });
}

void AppDelegate::openUrls(const QStringList &urls)
{
    for (const QString &url : urls)
        links_.push_back(url);
    if (!linkTask_ || linkTask_->isFinished())
        openNext();
}

void AppDelegate::openNext()
{
    if (links_.empty())
        return;
    const QString url = links_.front();
    links_.pop_front();
    linkTask_ = TaskHandle::start([this, url](TaskHandle &) -> QCoro::Task<void> { co_await model_.open(url); });
    // A task can end before start returns; waiting for its signal would then leave the rest of the
    // queue standing.
    if (linkTask_->isFinished())
        openNext();
    else
        connect(linkTask_.get(), &TaskHandle::finished, this, &AppDelegate::openNext, Qt::QueuedConnection);
}

void AppDelegate::requestQuit()
{
    if (quitting_)
        return;
    quitting_ = true;
    if (!model_.hasUnfinishedWork()) {
        finishQuit();
        return;
    }
    // The model caps the save; a cancelled export that never ends is capped here.
    QTimer::singleShot(seams_.quitBound, this, &AppDelegate::finishQuit);
    // The time limit is already running at this point, so it covers the whole save. Whichever ends
    // first calls finishQuit, and quitDone_ turns the later call into nothing.
    quitTask_ = TaskHandle::start([this](TaskHandle &) -> QCoro::Task<void> { co_await model_.finishBeforeQuitting(); });
    if (quitTask_->isFinished())
        finishQuit();
    else
        connect(quitTask_.get(), &TaskHandle::finished, this, &AppDelegate::finishQuit);
}

void AppDelegate::finishQuit()
{
    if (quitDone_)
        return;
    quitDone_ = true;
    seams_.quit();
}

} // namespace qs
