/*
 * Shows the capture permissions as rows and keeps them in step with the model. The presenter turns
 * the model into plain row states; the list builds its widgets from them once and later changes
 * only status and button title. While the list is visible a repeating task asks the model to read
 * the permissions again, and the model's signals lead back to refresh through the gate. The
 * full-screen view only arranges such a list under a headline and an explanation.
 */
#include "ui/views/permission_list.h"

#include "app/app_model.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/views/symbol_disc.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qs {

namespace PermissionListPresenter {

PermissionRow::Status status(PermissionState state)
{
    switch (state) {
    case PermissionState::granted:
        return PermissionRow::Status::granted;
    case PermissionState::notGranted:
        return PermissionRow::Status::notGranted;
    // Leaves the switch for the unknown status below. With no default label, a compiler can warn
    // when a state is added.
    case PermissionState::notAsked:
        break;
    }
    return PermissionRow::Status::unknown;
}

std::vector<PermissionRowState> rows(const AppModel &model)
{
    // The titles and reasons are references to static strings, so the table copies no text; only
    // the returned rows hold their own copies.
    struct Entry {
        CapturePermission permission;
        const QString &title;
        const QString &reason;
        Symbol symbol;
    };
    const Entry entries[] = {
        {CapturePermission::screenRecording, PermissionListTexts::screenTitle, PermissionListTexts::screenReason,
         Symbol::rectangleDashedBadgeRecord},
        {CapturePermission::microphone, PermissionListTexts::micTitle, PermissionListTexts::micReason, Symbol::mic},
        {CapturePermission::inputMonitoring, PermissionListTexts::inputTitle, PermissionListTexts::inputReason,
         Symbol::pencilTip},
    };
    std::vector<PermissionRowState> list;
    for (const Entry &e : entries) {
        const PermissionState state = model.permission(e.permission);
        PermissionRow::Status shown = status(state);
        // The simulated state changes only the status shown for screen recording. The action still
        // follows the real state: a granted permission then shows as not granted, with the button
        // for the settings.
        if (e.permission == CapturePermission::screenRecording &&
            model.simulated().contains(SimulatedState::permissionMissing))
            shown = PermissionRow::Status::notGranted;
        // Asking directly is offered only with an engine present and a permission not yet asked
        // for. In the other cases, granted included, the button names the settings.
        const QString action = model.engine() && state == PermissionState::notAsked ? PermissionListTexts::allow
                                                                                      : PermissionListTexts::openSettings;
        list.push_back({e.permission, e.title, e.reason, e.symbol, shown, action});
    }
    return list;
}

} // namespace PermissionListPresenter

PermissionList::PermissionList(AppModel &model, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), model_(model), scheduler_(scheduler), gate_(new RefreshGate(this, [this] { refresh(); }))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The button handlers hold this instead of the reference, so a click after the model is gone
    // does nothing.
    QPointer<AppModel> owner(&model);
    for (const PermissionRowState &state : PermissionListPresenter::rows(model)) {
        const CapturePermission permission = state.permission;
        // The handler calls allow whichever title the button shows, so it needs no change when the
        // title does.
        auto *row = new PermissionRow(state.title, state.reason, state.symbol, state.status, state.actionTitle,
                                      [owner, permission] {
                                          if (owner)
                                              owner->allow(permission);
                                      });
        column->addWidget(row);
        // Kept in the presenter's order, which refresh relies on to match rows and states by
        // index.
        rows_.push_back(row);
    }
    gate_->watch(&model, &AppModel::permissionsChanged);
    gate_->watch(&model, &AppModel::simulatedChanged);
    // Gives presented_ its first list, so later refreshes have something to compare with.
    refresh();
}

void PermissionList::refresh()
{
    const std::vector<PermissionRowState> states = PermissionListPresenter::rows(model_);
    // Runs every second while shown, so an unchanged list ends here without touching the widgets.
    if (!presented_.update(states))
        return;
    for (size_t i = 0; i < states.size() && i < rows_.size(); ++i) {
        // Title, reason and symbol are fixed at construction; only the status and the action can
        // change.
        rows_[i]->setStatus(states[i].status);
        if (rows_[i]->actionButton()->title() != states[i].actionTitle)
            rows_[i]->actionButton()->setTitle(states[i].actionTitle);
    }
}

QSize PermissionList::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), 600));
    return hint;
}

void PermissionList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event can arrive while the loop already runs; a second task would overwrite the id
    // and the first could no longer be cancelled.
    if (loop_)
        return;
    // Reads the states at once, so that the rows are not left to wait for the loop.
    model_.refreshPermissions();
    QPointer<AppModel> owner(&model_);
    loop_ = scheduler_.every(this, refreshInterval, [owner] {
        if (owner)
            owner->refreshPermissions();
    });
}

void PermissionList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Ends the polling while nobody can see the rows; the next show event starts it again.
    stopLoop();
}

void PermissionList::stopLoop()
{
    if (!loop_)
        return;
    scheduler_.cancel(loop_);
    // Zero means no loop, which both showEvent and isRefreshing test.
    loop_ = 0;
}

PermissionMissingView::PermissionMissingView(AppModel &model, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), list_(new PermissionList(model, scheduler))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    // This stretch and the equal one at the end centre the content vertically.
    column->addStretch(1);
    column->addWidget(new SymbolDisc(Symbol::rectangleDashedBadgeRecord, 34, 80, ColorToken::highlight), 0,
                      Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *headline = new TextLabel(PermissionListTexts::missingHeadline, TypeStyle::h2, ColorToken::ink);
    headline->setHeading(true);
    headline->setAlignment(Qt::AlignHCenter);
    texts->addWidget(headline, 0, Qt::AlignHCenter);
    auto *explanation = new TextLabel(PermissionListTexts::missingExplanation, TypeStyle::body, ColorToken::muted);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setMaximumTextWidth(480);
    explanation->setMaximumWidth(480);
    texts->addWidget(explanation, 0, Qt::AlignHCenter);
    column->addLayout(texts);

    // Between 560 and 600 wide, centred; the row takes the list's height for that width.
    list_->setMinimumWidth(560);
    list_->setMaximumWidth(600);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout would not ask how the list's height depends on its width.
    policy.setHeightForWidth(true);
    list_->setSizePolicy(policy);
    auto *listRow = new QHBoxLayout;
    // The list has no stretch of its own, so it gets its hint, which the maximum holds at 600, and
    // the two sides share the rest equally. In a narrow window it gives way down to 560.
    listRow->addStretch(1);
    listRow->addWidget(list_);
    listRow->addStretch(1);
    column->addLayout(listRow);
    auto *note = new TextLabel(PermissionListTexts::missingNote, TypeStyle::small, ColorToken::muted);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace qs
