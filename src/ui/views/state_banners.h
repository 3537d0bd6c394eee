#pragma once

#include "ui/kit/banner.h"
#include "ui/kit/refresh_gate.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace qs {

class AppModel;
class LectureStore;
class PrimaryButton;
class SecondaryButton;

// The texts of the state banners.
struct StateBannerTexts {
    static inline const QString dismiss = QStringLiteral("Dismiss");
    static inline const QString tryAgain = QStringLiteral("Try again");
    static inline const QString screenTitle = QStringLiteral("Screen Recording is off");
    static inline const QString screenMessage = QStringLiteral(
        "Quillstead can't record until you allow it. You may need to quit and reopen Quillstead afterwards.");
    static inline const QString allow = QStringLiteral("Allow");
    static inline const QString openSettings = QStringLiteral("Open Settings");
    static inline const QString diskTitle = QStringLiteral("Your computer is almost full");
    static inline const QString diskMessageTail =
        QStringLiteral(" free. An hour of recording can need about 2.5 GB, so a long class may stop early.");
    static inline const QString openStorage = QStringLiteral("Open Storage Settings");
    static inline const QString offlineTitle = QStringLiteral("You're offline");
    static inline const QString offlineMessage =
        QStringLiteral("Recording, captions and reels work as usual. AI notes will wait; we'll make basic notes now "
                       "and offer AI notes when you're back online.");
    static inline const QString noWritingTitle = QStringLiteral("No writing found on the board");
    static inline const QString noWritingMessage =
        QStringLiteral("The screen never changed and then held still, so the notes have no board snapshots. "
                       "Headings and key points come from what you said.");
};

namespace DiskSpace {
// Free bytes in gigabytes with one decimal and a point in any locale: "3.2 GB".
QString gigabytes(qint64 bytes);
// "3.2 GB free: about 76 min of recording", at 2.5 GB an hour, minutes truncated.
QString shortText(qint64 bytes);
// The disk banner's message.
QString bannerMessage(qint64 bytes);
} // namespace DiskSpace

// Opens the desktop's view of disk usage: a disk-usage program when one is
// installed, else the library folder in the file manager.
using StorageOpener = std::function<void()>;
StorageOpener storageOpener(AppModel &model);

// What the stack of state banners shows, in order.
enum class StateBannerKind { recordingFailed, screenRecording, diskAlmostFull, offline };

namespace StateBannersPresenter {
std::vector<StateBannerKind> banners(const AppModel &model);
// True exactly when banners() is not empty; the store is not read.
bool hasAny(const AppModel &model, const LectureStore *store);
// "Allow" while screen recording was never asked, else "Open Settings".
QString screenButtonTitle(const AppModel &model);
} // namespace StateBannersPresenter

// A failed recording: the model's failure title and message, "Dismiss" and
// "Try again".
class RecordingFailedBanner : public Banner {
    Q_OBJECT
public:
    explicit RecordingFailedBanner(AppModel &model, QWidget *parent = nullptr);
    SecondaryButton *dismissButton() const { return dismiss_; }
    PrimaryButton *tryAgainButton() const { return tryAgain_; }

private:
    void refresh();

    AppModel &model_;
    SecondaryButton *dismiss_;
    PrimaryButton *tryAgain_;
};

class DiskAlmostFullBanner : public Banner {
    Q_OBJECT
public:
    DiskAlmostFullBanner(qint64 freeBytes, StorageOpener openStorage, QWidget *parent = nullptr);
    void setFreeBytes(qint64 bytes);
    SecondaryButton *storageButton() const { return storage_; }

private:
    SecondaryButton *storage_;
};

class OfflineBanner : public Banner {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget *parent = nullptr);
};

class NoWritingBanner : public Banner {
    Q_OBJECT
public:
    explicit NoWritingBanner(QWidget *parent = nullptr);
};

// Screen recording not allowed, with one button that asks or opens the settings.
class ScreenRecordingBanner : public Banner {
    Q_OBJECT
public:
    explicit ScreenRecordingBanner(AppModel &model, QWidget *parent = nullptr);
    PrimaryButton *button() const { return button_; }
    void refresh();

private:
    AppModel &model_;
    PrimaryButton *button_;
};

// The stack of the banners whose state holds, spaced 12 apart. Each banner is
// made when first needed and then shown or hidden in place.
class StateBanners : public QWidget {
    Q_OBJECT
public:
    StateBanners(AppModel &model, LectureStore *store, StorageOpener openStorage = {}, QWidget *parent = nullptr);

    // The banners shown now, in order.
    std::vector<Banner *> shownBanners() const;
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();
    Banner *banner(StateBannerKind kind);

    AppModel &model_;
    StorageOpener openStorage_;
    QVBoxLayout *column_;
    RefreshGate *gate_;
    Presented<std::vector<StateBannerKind>> presented_;
    QPointer<RecordingFailedBanner> failed_;
    QPointer<ScreenRecordingBanner> screen_;
    QPointer<DiskAlmostFullBanner> disk_;
    QPointer<OfflineBanner> offline_;
};

} // namespace qs
