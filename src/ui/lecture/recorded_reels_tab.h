#pragma once

#include "app/app_types.h"
#include "design/type_style.h"
#include "library/lecture.h"
#include "ui/kit/reel_card.h"
#include "ui/kit/refresh_gate.h"
#include "ui/lecture/playback.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace qs {

class AppModel;
class DecisionButton;
class IconButton;
class InkTextField;
class ItemPlayer;
class LectureStore;
class MoviePlayerView;
class PrimaryButton;
class Scheduler;
class SecondaryButton;
class TextLabel;
class ThinProgressBar;

struct RecordedReelsTexts {
    static inline const QString noReelsTitle = QStringLiteral("No reels yet");
    static inline const QString noReelsMessage = QStringLiteral(
        "Quillstead picks short explanations from your class and makes them upright with captions, on this computer.");
    static inline const QString failedTitle = QStringLiteral("No reels made");
    static inline const QString cutReels = QStringLiteral("Cut reels");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString cuttingReels = QStringLiteral("Cutting your reels");
    static inline const QString reel = QStringLiteral(" reel");
    static inline const QString reels = QStringLiteral(" reels");
    static inline const QString picked = QStringLiteral(" picked from your class");
    static inline const QString subtitleHead = QStringLiteral("Whole sentences, fillers removed, captions in ");
    static inline const QString subtitleSeparator = QStringLiteral(" \u00B7 ");
    static inline const QString kept = QStringLiteral(" kept");
    static inline const QString findMore = QStringLiteral("Find more reels");
    static inline const QString exportHead = QStringLiteral("Export kept reels (");
    static inline const QString lookingForMore = QStringLiteral("Looking for more reels\u2026");
    static inline const QString cardLabelHead = QStringLiteral("Reel: ");
    static inline const QString pausesHint = QStringLiteral("Pauses the reel");
    static inline const QString playsHint = QStringLiteral("Plays the reel here");
    static inline const QString titlePlaceholder = QStringLiteral("Reel title");
    static inline const QString deleteHead = QStringLiteral("Delete reel ");
    static inline const QString deleteHelp = QStringLiteral("Delete this reel");
    static inline const QString keep = QStringLiteral("Keep");
    static inline const QString discard = QStringLiteral("Discard");
};

// What the recorded reels tab shows, worked out without widgets.
struct ReelsTabState {
    enum class Mode { veryShort, list, progress, empty };
    Mode mode = Mode::empty;
    // progress: the label with ": N%" when the stage has a fraction
    QString progressLabel;
    std::optional<double> fraction;
    // empty
    QString emptyTitle;
    QString emptyMessage;
    // list
    QString heading;
    QString subtitle;
    std::optional<QString> status;
    bool findMoreEnabled = true;
    QString exportTitle;
    bool exportEnabled = false;
    // Cut reels and Find more reels clear a failed job first.
    bool clearsFailedJob = false;
    bool operator==(const ReelsTabState &) const = default;
};
// job: the lecture's job of any kind; exportRunning: any class's export.
ReelsTabState reelsTabState(const Lecture &lecture, const std::optional<TranscriptionJob> &job,
                            const RecordingPhase &phase, bool exportRunning);

namespace RecordedReelsPresenter {
// The label of a waiting or running job: "Cutting your reels: 42%".
QString progressLabel(const TranscriptionJob &job, const RecordingPhase &phase, std::optional<double> *fraction);
// The preview's bar: editTime over the duration when it is over 1 s, else
// editTime itself; at most 1.
double previewProgress(double editTime, double duration);
ReelCard::Content card(const Reel &reel);
// "Reel: <title>, <duration>".
QString cardLabel(const Reel &reel);
} // namespace RecordedReelsPresenter

// A reel's still picture filling its bounds, keeping proportions, or a
// line-coloured fill. The file is read at each paint.
class ReelStill : public QWidget {
    Q_OBJECT
public:
    explicit ReelStill(std::optional<QString> url, QWidget *parent = nullptr);
    const std::optional<QString> &url() const { return url_; }
    void setUrl(std::optional<QString> url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> url_;
};

// The card of the reel playing: the tab's player in a rounded, ink-bordered
// frame with its progress at the bottom; a click anywhere toggles.
class ReelPlayerCard : public QWidget {
    Q_OBJECT
public:
    ReelPlayerCard(Playback &playback, ItemPlayer *picture, QWidget *parent = nullptr);
    MoviePlayerView *player() const { return player_; }
    ThinProgressBar *bar() const { return bar_; }
    void setProgress(double value);
    QSize sizeHint() const override { return {216, 384}; }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MoviePlayerView *player_;
    QWidget *border_;
    ThinProgressBar *bar_;
};

// One reel of the recorded tab: its card (a still or the player), caption,
// title with delete, and the keep and discard buttons. Updated in place.
class RecordedReelColumn : public QWidget {
    Q_OBJECT
public:
    RecordedReelColumn(LectureStore &store, const QUuid &lecture, const QUuid &reel, QWidget *parent = nullptr);

    void show(const Lecture &lecture, const Reel &reel, ReelPlayerCard *player);
    ReelCard *card() const { return card_; }
    ReelStill *still() const { return still_; }
    TextLabel *captionLabel() const { return caption_; }
    InkTextField *titleField() const { return title_; }
    IconButton *deleteButton() const { return delete_; }
    DecisionButton *keepButton() const { return keep_; }
    DecisionButton *discardButton() const { return discard_; }

signals:
    void cardClicked();
    void deleteClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void decide(KeepDecision decision);

    LectureStore &store_;
    QUuid lecture_;
    QUuid reel_;
    QWidget *cardBox_;
    ReelCard *card_;
    ReelStill *still_;
    TextLabel *caption_;
    InkTextField *title_;
    IconButton *delete_;
    DecisionButton *keep_;
    DecisionButton *discard_;
    std::optional<TypeStyle> captionStyle_;
};

// The reels tab of a recorded class: the short-class note, the progress of
// the lecture's job, the empty state, or the reels with previews played by a
// Playback of its own.
class RecordedReelsTab : public QWidget {
    Q_OBJECT
public:
    struct Seams {
        std::function<std::unique_ptr<PlaybackPlayer>()> makePlayer;       // none: an ItemPlayer
        std::function<std::unique_ptr<PlaybackItemBuilder>()> makeBuilder; // none: the renderer's
    };

    RecordedReelsTab(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                     QWidget *parent = nullptr);
    RecordedReelsTab(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID, Seams seams,
                     QWidget *parent = nullptr);
    ~RecordedReelsTab() override;

    Playback &playback() { return *playback_; }
    const std::optional<QUuid> &playing() const { return playing_; }
    const std::optional<ReelsTabState> &state() const { return presented_.last(); }
    RecordedReelColumn *column(const QUuid &reel) const { return columns_.value(reel); }
    ReelPlayerCard *playerCard() const { return playerCard_; }
    PrimaryButton *cutReelsButton() const { return cutReels_; }
    SecondaryButton *findMoreButton() const { return findMore_; }
    PrimaryButton *exportButton() const { return export_; }
    SecondaryButton *cancelButton() const { return cancel_; }
    TextLabel *progressLabel() const { return progressLabel_; }
    ThinProgressBar *progressBar() const { return progressBar_; }
    TextLabel *emptyTitle() const { return emptyTitle_; }
    TextLabel *emptyMessage() const { return emptyMessage_; }
    TextLabel *headingLabel() const { return heading_; }
    TextLabel *subtitleLabel() const { return subtitle_; }
    TextLabel *statusLabel() const { return status_; }
    QWidget *shortState() const { return short_; }
    QWidget *listPage() const { return list_; }
    QWidget *progressPage() const { return progress_; }
    QWidget *emptyPage() const { return empty_; }

    void togglePreview(const QUuid &reel);
    void deleteReel(const QUuid &reel);
    void askForReels();
    void flush() { gate_->flush(); }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<TranscriptionJob> job() const;
    void refresh();
    void refreshColumns(const Lecture &lecture);
    void stopPreview();
    void buildShort(double duration);
    QWidget *buildList();
    QWidget *buildProgress();
    QWidget *buildEmpty();

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureID_;
    ItemPlayer *picture_ = nullptr;
    std::unique_ptr<Playback> playback_;
    std::optional<QUuid> playing_;
    std::optional<CaptionScript> script_;
    RefreshGate *gate_;
    Presented<ReelsTabState> presented_;

    QWidget *short_ = nullptr;
    QWidget *list_;
    QWidget *progress_;
    QWidget *empty_;
    TextLabel *progressLabel_;
    ThinProgressBar *progressBar_;
    SecondaryButton *cancel_;
    TextLabel *emptyTitle_;
    TextLabel *emptyMessage_;
    PrimaryButton *cutReels_;
    TextLabel *heading_;
    TextLabel *subtitle_;
    SecondaryButton *findMore_;
    PrimaryButton *export_;
    TextLabel *status_;
    QHBoxLayout *row_;
    QHash<QUuid, RecordedReelColumn *> columns_;
    ReelPlayerCard *playerCard_ = nullptr;
};

} // namespace qs
