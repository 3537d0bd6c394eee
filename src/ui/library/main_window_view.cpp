/*
 * Builds the window from the current route and swaps its parts when the route changes. The watched
 * signals lead to refresh(), which asks MainWindowRouting for a route, compares it with the last
 * one and replaces the content, adding or removing the sidebar when the sign-in gate goes or
 * comes. Delete requests take their own path: screens set a pending request on the model, and
 * askToDelete() turns it into a dialog whose answer clears the request and may perform the
 * deletion.
 */
#include "ui/library/main_window_view.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "ui/kit/toast.h"
#include "ui/lecture/processing_view.h"
#include "ui/lecture/recorded_lecture_view.h"
#include "ui/lecture/sample_class_view.h"
#include "ui/library/library_view.h"
#include "ui/library/notes_index_view.h"
#include "ui/library/reels_index_view.h"
#include "ui/library/sidebar.h"
#include "ui/settings/account_card.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/sign_in_gate.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

// The 2-point ink rule between the sidebar and the content.
class Rule : public QWidget {
public:
    explicit Rule(QWidget *parent) : QWidget(parent) { setFixedWidth(2); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Palette::ink()); }
};

} // namespace

MainWindowView::MainWindowView(AppModel &model, LectureStore &store, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), scheduler_(scheduler)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);

    gate_ = new RefreshGate(this, [this] { refresh(); });
    // Only what decides the route; the screens follow the rest themselves.
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::sidebarChanged);
    gate_->watch(&model_, &AppModel::openLectureIDChanged);
    gate_->watch(&model_, &AppModel::phaseChanged);
    gate_->watch(&model_, &AppModel::signInChanged);
    gate_->watch(&model_, &AppModel::showsSampleDataChanged);
    connect(&model_, &AppModel::pendingDeleteChanged, this, &MainWindowView::askToDelete);
    // toasts_ is still null during this first build, which is why refresh() tests it before
    // raising it.
    refresh();
    toasts_ = new ToastOverlay(this, model_, scheduler_);
    // The signal reports only later changes, so a request already pending in the model is picked
    // up here.
    askToDelete();
}

QWidget *MainWindowView::makeContent(const RouteChoice &route)
{
    // Stays empty for routes without a lecture; only the three class views read it.
    const QString id = route.lecture ? route.lecture->toString(QUuid::WithoutBraces) : QString();
    switch (route.route) {
    case Route::signInGate: return new SignInGate(model_, scheduler_);
    case Route::library: return new LibraryView(model_, store_, scheduler_);
    case Route::notesIndex: return new NotesIndexView(model_, store_);
    case Route::reelsIndex: return new ReelsIndexView(model_, store_);
    case Route::settings: return new SettingsView(model_, store_, scheduler_, SettingsPlacement::embedded);
    case Route::recordedLecture: return new RecordedLectureView(model_, store_, scheduler_, id);
    case Route::lectureDetail: return new SampleClassView(model_, store_, scheduler_, id);
    case Route::processing: return new ProcessingView(model_, store_, scheduler_, id);
    }
    return new QWidget;
}

void MainWindowView::refresh()
{
    const RouteChoice route = MainWindowRouting::choose(model_);
    // The comparison includes the lecture, so moving from one lecture to another rebuilds, while a
    // store change that leaves the route alone keeps the screen and its state. built_ is needed
    // because a default route_ equals the plain library route, which may well be the first one.
    if (built_ && route == route_)
        return;
    const bool gate = route.route == Route::signInGate;
    // Must be read before route_ is overwritten below.
    const bool hadGate = built_ && route_.route == Route::signInGate;
    route_ = route;
    built_ = true;
    // Null on the first call, which delete accepts. Deleting the widget also takes it out of row_.
    delete content_;
    if (gate && sidebarHost_) {
        // The sidebar and the rule are children and go too; the QPointer members then read null,
        // so the next route without the gate builds them afresh.
        delete sidebarHost_;
    } else if (!gate && (!sidebarHost_ || hadGate)) {
        sidebarHost_ = new QWidget(this);
        auto *side = new QHBoxLayout(sidebarHost_);
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(0);
        sidebar_ = new Sidebar(model_, store_, new AccountCard(model_, store_), sidebarHost_);
        side->addWidget(sidebar_);
        side->addWidget(new Rule(sidebarHost_));
        row_->insertWidget(0, sidebarHost_);
    }
    content_ = makeContent(route);
    content_->setParent(this);
    row_->addWidget(content_, 1);
    // setParent() leaves a widget hidden, so it has to be shown explicitly.
    content_->show();
    // A new child is stacked above its older siblings and would cover the toasts.
    if (toasts_)
        toasts_->raise();
}

void MainWindowView::askToDelete()
{
    const std::optional<DeleteRequest> request = model_.pendingDelete();
    // While a dialog is up, another change of the pending request opens no second one.
    if (!request || dialog_)
        return;
    const DeletePrompt prompt = model_.prompt(*request);
    auto *dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(prompt.title);
    dialog->setInformativeText(prompt.message);
    QPushButton *confirm = dialog->addButton(prompt.button, QMessageBox::DestructiveRole);
    dialog->addButton(cancelText, QMessageBox::RejectRole);
    dialog->setDefaultButton(qobject_cast<QPushButton *>(dialog->buttons().last()));
    // Copied for the lambda, because the model's pending request is cleared before the deletion
    // starts.
    const DeleteRequest shown = *request;
    QPointer<AppModel> model(&model_);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm, shown, model] {
        // Anything but the confirm button, Escape included, counts as a cancel.
        const bool confirmed = dialog->clickedButton() == confirm;
        // The dialog object still exists at this point, so without this reset askToDelete() would
        // keep returning early.
        dialog_ = nullptr;
        if (!model)
            return;
        model->setPendingDelete(std::nullopt);
        // The deletion goes on by itself after the dialog has closed.
        if (confirmed)
            model->performDelete(shown);
    });
    dialog_ = dialog;
    // open() returns at once; the answer arrives through finished.
    dialog->open();
}

void MainWindowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintWindowBackground(painter, QRectF(rect()));
}

} // namespace qs
