/*
 * Decides which warnings about the app's state hold, makes a banner widget for each and stacks
 * them in a fixed order. Model signals watched by StateBanners lead to refresh(), which asks
 * StateBannersPresenter for the kinds that hold, makes the banners still missing, updates their
 * texts and then shows or hides them. Button clicks go the other way, into the model or a
 * StorageOpener. The model is the shared state: the banners keep plain references to it for
 * reading, while their click handlers hold a QPointer.
 */
#include "ui/views/state_banners.h"

#include "app/app_model.h"
#include "library/lecture_folders.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace DiskSpace {

namespace {
// Decimal bytes, matching the divisor in gigabytes() and the 2.5 GB an hour quoted in
// diskMessageTail, so the three have to change together.
constexpr double kBytesPerHour = 2'500'000'000.0;
}

// Rounds to the nearest tenth rather than truncating: 3,960,000,000 bytes reads "4.0 GB".
QString gigabytes(qint64 bytes)
{
    // QString::asprintf formats in the C locale: always a decimal point.
    return QString::asprintf("%.1f GB", double(bytes) / 1'000'000'000.0);
}

QString shortText(qint64 bytes)
{
    // Truncated so that the text doesn't promise a minute that won't fit: 3,200,000,000 bytes
    // gives 1.28 hours, or 76.8 minutes, shown as 76.
    const double minutes = std::trunc(double(bytes) / kBytesPerHour * 60.0);
    return gigabytes(bytes) + QStringLiteral(" free: about ") + QString::number(qint64(minutes)) +
           QStringLiteral(" min of recording");
}

// The tail brings its own leading space and the word "free", so nothing is put between the two
// parts.
QString bannerMessage(qint64 bytes) { return gigabytes(bytes) + StateBannerTexts::diskMessageTail; }

} // namespace DiskSpace

StorageOpener storageOpener(AppModel &model)
{
    // The returned function can be kept longer than the model lives; the QPointer then turns a
    // call into a no-op.
    QPointer<AppModel> owner(&model);
    return [owner] {
        if (!owner)
            return;
        // Read at each call, not when the opener is made, so a later change of the output folder
        // is followed.
        const QString folder = owner->outputURL();
        // The first program that is both found and started wins. A program that is installed but
        // fails to start doesn't end the search, because startDetached() then returns false and
        // the loop goes on.
        for (const char *program : {"baobab", "filelight", "qdirstat"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
            if (!path.isEmpty() && QProcess::startDetached(path, {folder}))
                return;
        }
        // The last resort is a callback that may be unset, in which case the call does nothing.
        if (owner->revealFiles)
            owner->revealFiles({folder});
    };
}

namespace StateBannersPresenter {

// The push order is the display order and has to match the table in StateBanners::refresh().
// Several states can hold at once, and each adds its own entry.
std::vector<StateBannerKind> banners(const AppModel &model)
{
    std::vector<StateBannerKind> list;
    if (model.lastRecordingFailed())
        list.push_back(StateBannerKind::recordingFailed);
    // Without an engine the missing permission is not reported at all; hasAny() applies the same
    // pairing.
    if (model.engine() && model.needsScreenPermission())
        list.push_back(StateBannerKind::screenRecording);
    if (model.isDiskAlmostFull())
        list.push_back(StateBannerKind::diskAlmostFull);
    if (model.simulated().contains(SimulatedState::offline))
        list.push_back(StateBannerKind::offline);
    return list;
}

// Repeats the four conditions of banners() as one short-circuit test without building the list, so
// a new kind has to be added in both places.
bool hasAny(const AppModel &model, const LectureStore *)
{
    return model.lastRecordingFailed() || model.isDiskAlmostFull() ||
           model.simulated().contains(SimulatedState::offline) ||
           (model.engine() && model.needsScreenPermission());
}

// Only notAsked gives "Allow"; each other permission state gives "Open Settings".
QString screenButtonTitle(const AppModel &model)
{
    return model.permission(CapturePermission::screenRecording) == PermissionState::notAsked
               ? StateBannerTexts::allow
               : StateBannerTexts::openSettings;
}

} // namespace StateBannersPresenter

RecordingFailedBanner::RecordingFailedBanner(AppModel &model, QWidget *parent)
    : Banner(model.failureTitle(), model.failureMessage(), Kind::error, Symbol::exclamationmarkTriangle, parent),
      model_(model),
      dismiss_(new SecondaryButton(StateBannerTexts::dismiss, std::nullopt, ControlSize::small)),
      tryAgain_(new PrimaryButton(StateBannerTexts::tryAgain, std::nullopt, ControlSize::small))
{
    addAction(dismiss_);
    addAction(tryAgain_);
    // The handlers capture this guarded pointer instead of model_, so a click after the model is
    // destroyed does nothing.
    QPointer<AppModel> owner(&model);
    connect(dismiss_, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->setLastRecordingFailed(false);
    });
    connect(tryAgain_, &QAbstractButton::clicked, this, [owner] {
        if (!owner)
            return;
        // Cleared before the new attempt; the other way round, a failure flagged during
        // startRecording() would be wiped at once.
        owner->setLastRecordingFailed(false);
        owner->startRecording();
    });
    // The banner watches its own texts because StateBanners listens for the failure flag but not
    // for a changed title or message.
    auto *gate = new RefreshGate(this, [this] { refresh(); });
    gate->watch(&model, &AppModel::failureTitleChanged);
    gate->watch(&model, &AppModel::failureMessageChanged);
}

void RecordingFailedBanner::refresh()
{
    titleLabel()->setText(model_.failureTitle());
    messageLabel()->setText(model_.failureMessage());
}

DiskAlmostFullBanner::DiskAlmostFullBanner(qint64 freeBytes, StorageOpener openStorage, QWidget *parent)
    : Banner(StateBannerTexts::diskTitle, DiskSpace::bannerMessage(freeBytes), Kind::warning, Symbol::internaldrive,
             parent),
      storage_(new SecondaryButton(StateBannerTexts::openStorage, std::nullopt, ControlSize::small))
{
    addAction(storage_);
    // An empty opener is accepted and leaves the button without effect.
    connect(storage_, &QAbstractButton::clicked, this, [open = std::move(openStorage)] {
        if (open)
            open();
    });
}

void DiskAlmostFullBanner::setFreeBytes(qint64 bytes) { messageLabel()->setText(DiskSpace::bannerMessage(bytes)); }

OfflineBanner::OfflineBanner(QWidget *parent)
    : Banner(StateBannerTexts::offlineTitle, StateBannerTexts::offlineMessage, Kind::info, Symbol::wifiSlash, parent)
{
}

// StateBannerKind has no entry for this banner, so StateBanners never makes one; StatesGalleryView
// shows it as a sample.
NoWritingBanner::NoWritingBanner(QWidget *parent)
    : Banner(StateBannerTexts::noWritingTitle, StateBannerTexts::noWritingMessage, Kind::info, Symbol::pencilSlash,
             parent)
{
}

ScreenRecordingBanner::ScreenRecordingBanner(AppModel &model, QWidget *parent)
    : Banner(StateBannerTexts::screenTitle, StateBannerTexts::screenMessage, Kind::warning,
             Symbol::rectangleDashedBadgeRecord, parent),
      model_(model),
      button_(new PrimaryButton(StateBannersPresenter::screenButtonTitle(model), std::nullopt, ControlSize::small))
{
    addAction(button_);
    QPointer<AppModel> owner(&model);
    // One handler serves both button titles; the model's allow() is called whichever of them is
    // showing.
    connect(button_, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->allow(CapturePermission::screenRecording);
    });
}

// Called by StateBanners on each of its refreshes, as this banner watches no signals itself. The
// title is set only when it differs, which spares the button needless updates.
void ScreenRecordingBanner::refresh()
{
    const QString title = StateBannersPresenter::screenButtonTitle(model_);
    if (button_->title() != title)
        button_->setTitle(title);
}

// An empty openStorage is replaced by storageOpener(model), so the disk banner's button has an
// action by default.
StateBanners::StateBanners(AppModel &model, LectureStore *, StorageOpener openStorage, QWidget *parent)
    : QWidget(parent), model_(model), openStorage_(openStorage ? std::move(openStorage) : storageOpener(model)),
      column_(new QVBoxLayout(this)), gate_(new RefreshGate(this, [this] { refresh(); }))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    gate_->watch(&model, &AppModel::lastRecordingFailedChanged);
    gate_->watch(&model, &AppModel::permissionsChanged);
    gate_->watch(&model, &AppModel::simulatedChanged);
    gate_->watch(&model, &AppModel::freeDiskBytesChanged);
    // Shows the states that already hold at construction, without waiting for a change signal.
    refresh();
}

// Makes the banner on first request and returns the same one afterwards. The members are
// QPointers, so a banner deleted elsewhere reads as null and is made anew.
Banner *StateBanners::banner(StateBannerKind kind)
{
    switch (kind) {
    case StateBannerKind::recordingFailed:
        if (!failed_)
            failed_ = new RecordingFailedBanner(model_, this);
        return failed_;
    case StateBannerKind::screenRecording:
        if (!screen_)
            screen_ = new ScreenRecordingBanner(model_, this);
        return screen_;
    case StateBannerKind::diskAlmostFull:
        // The opener is copied, not moved, so openStorage_ stays usable if the banner has to be
        // made again.
        if (!disk_)
            disk_ = new DiskAlmostFullBanner(model_.freeDiskBytes(), openStorage_, this);
        return disk_;
    case StateBannerKind::offline:
        if (!offline_)
            offline_ = new OfflineBanner(this);
        return offline_;
    }
    return nullptr;
}

void StateBanners::refresh()
{
    const std::vector<StateBannerKind> kinds = StateBannersPresenter::banners(model_);
    // Called only for its side effect of making the missing banners, so that the table below can
    // pick them up.
    for (StateBannerKind kind : kinds)
        banner(kind);
    // Texts are updated before the early return below, since the free space or the permission can
    // change while the set of kinds stays the same.
    if (screen_)
        screen_->refresh();
    if (disk_)
        disk_->setFreeBytes(model_.freeDiskBytes());
    if (!presented_.update(kinds))
        return;
    // The banners made so far keep the table's order; only those whose state holds are visible.
    const std::pair<Banner *, StateBannerKind> made[] = {{failed_.data(), StateBannerKind::recordingFailed},
                                                         {screen_.data(), StateBannerKind::screenRecording},
                                                         {disk_.data(), StateBannerKind::diskAlmostFull},
                                                         {offline_.data(), StateBannerKind::offline}};
    // Counts only banners that exist. If the disk banner sits at 0 and the failed one is then
    // made, the failed one is inserted at 0 and the disk banner, now at 1, is already in place.
    int index = 0;
    for (const auto &[widget, kind] : made) {
        if (!widget)
            continue;
        if (column_->indexOf(widget) != index) {
            column_->removeWidget(widget);
            column_->insertWidget(index, widget);
        }
        ++index;
        // A hidden banner keeps its slot in the column, and the box layout gives it neither room
        // nor spacing.
        widget->setVisible(std::find(kinds.begin(), kinds.end(), kind) != kinds.end());
    }
    updateGeometry();
}

// Walks the layout, so the result has the on-screen order. isHidden() is used because isVisible()
// would be false for each banner until the window itself is shown.
std::vector<Banner *> StateBanners::shownBanners() const
{
    std::vector<Banner *> list;
    for (int i = 0; i < column_->count(); ++i) {
        auto *b = qobject_cast<Banner *>(column_->itemAt(i)->widget());
        if (b && !b->isHidden())
            list.push_back(b);
    }
    return list;
}

} // namespace qs
