/*
 * Declares a tab of reel columns, the preview state that a timer moves forward, and the functions
 * that turn a reel into card content and texts. ReelsTab owns the play state and keeps one
 * ReelColumn for each reel, found by id; a column reports a click on its card and is told what to
 * show, never holding a preview of its own. Store, model and ids are all that is kept of the
 * lecture, which is looked up afresh when needed. The store and model are held by reference and
 * must outlive the tab.
 */
#pragma once

#include "library/lecture.h"
#include "ui/kit/reel_card.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace qs {

class AppModel;
class DecisionButton;
class InkTextField;
class LectureStore;
class PrimaryButton;
class SecondaryButton;
class TextLabel;
class ThinProgressBar;

struct SampleReelsTexts {
    // The leading space separates it from the count put in front; the same goes for pickedOne and
    // kept.
    static inline const QString picked = QStringLiteral(" reels picked from your class");
    static inline const QString pickedOne = QStringLiteral(" reel picked from your class");
    // Ends in a separator because the number of kept reels follows: "… fillers removed · 2 kept".
    static inline const QString subtitle =
        QStringLiteral("Self-contained explanations, cut on sentence boundaries, fillers removed · ");
    static inline const QString kept = QStringLiteral(" kept");
    static inline const QString findMore = QStringLiteral("Find more reels");
    static inline const QString lookingForMore = QStringLiteral("Looking for more reels in this class…");
    static inline const QString exportHead = QStringLiteral("Export kept reels (");
    static inline const QString titlePlaceholder = QStringLiteral("Reel title");
    static inline const QString keep = QStringLiteral("Keep");
    static inline const QString discard = QStringLiteral("Discard");
    static inline const QString pausesHint = QStringLiteral("Pauses the reel");
    static inline const QString playsHint = QStringLiteral("Plays the reel here");
};

// The simulated preview of one reel: the highlighted word and the time played.
struct ReelPreview {
    // The same interval as kTick, in milliseconds for the timer. The two must change together, or
    // the time shown would run faster or slower than the clock.
    static constexpr int kTickMs = 320;
    static constexpr double kTick = 0.32;
    static constexpr double kTitleCardSeconds = 2;

    int word = 0;
    double elapsed = 0;

    // One tick: the next word (0 without words) and 0.32 s more, at most the duration.
    ReelPreview next(int wordCount, double duration) const;
    bool operator==(const ReelPreview &) const = default;
};

namespace SampleReelsPresenter {
QString heading(int reels);
QString subtitle(int kept);
QString exportTitle(int kept);
// "Exported 3 reels at 1080p", one in the singular.
QString exportedToast(int kept);
// The words are passed in, so the caller chooses the script; without a preview the result is the
// card at rest.
ReelCard::Content card(const Reel &reel, const QStringList &words, std::optional<ReelPreview> playing);
// The frame's focus while playing, at most 1.
double focus(const Reel &reel, std::optional<ReelPreview> playing);
} // namespace SampleReelsPresenter

// One reel: its card with the simulated preview, caption, title field and decision.
class ReelColumn : public QWidget {
    Q_OBJECT
public:
    ReelColumn(LectureStore &store, const Lecture &lecture, const Reel &reel, QWidget *parent = nullptr);

    // Hides QWidget::show(), so plain showing through a ReelColumn pointer has to be written
    // QWidget::show().
    void show(const Lecture &lecture, const Reel &reel, std::optional<ReelPreview> playing);
    ReelCard *card() const { return card_; }
    InkTextField *titleField() const { return title_; }
    DecisionButton *keepButton() const { return keep_; }
    DecisionButton *discardButton() const { return discard_; }
    TextLabel *captionLabel() const { return caption_; }

signals:
    void cardClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFrame(BoardTopic topic, double focus, bool scaled);
    void placeFrame();

    LectureStore &store_;
    QUuid lecture_;
    QUuid reel_;
    ReelCard *card_;
    QWidget *frameHost_;
    QWidget *frame_ = nullptr;
    // The arguments of the frame now displayed. Empty at first, which compares unequal to any
    // arguments, so the first setFrame() always makes a frame.
    std::optional<std::tuple<BoardTopic, double, bool>> shownFrame_;
    ThinProgressBar *bar_;
    TextLabel *caption_;
    InkTextField *title_;
    DecisionButton *keep_;
    DecisionButton *discard_;
};

// The reels tab of a ready sample class: reels side by side with a simulated
// preview on one ticker; keep, discard and titles go to the store.
class ReelsTab : public QWidget {
    Q_OBJECT
public:
    // The id is parsed from text; a malformed one becomes the null QUuid.
    ReelsTab(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID, QWidget *parent = nullptr);

    const std::optional<QUuid> &playing() const { return playing_; }
    void togglePlay(const QUuid &reel);
    // Empty unless a reel is playing, so callers cannot mistake a leftover or reset preview_ for a
    // running one.
    std::optional<ReelPreview> preview() const { return playing_ ? std::optional(preview_) : std::nullopt; }
    // Null for a reel that has no column. Refreshing may delete a column, so the pointer should
    // not be kept across changes of the store.
    ReelColumn *column(const QUuid &reel) const { return columns_.value(reel); }
    // Null for a very short lecture, as are the other button and the two labels below.
    PrimaryButton *exportButton() const { return export_; }
    SecondaryButton *findMoreButton() const { return findMore_; }
    TextLabel *headingLabel() const { return heading_; }
    TextLabel *subtitleLabel() const { return subtitle_; }
    QWidget *shortState() const { return short_; }
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();
    void tick();

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureID_;
    std::optional<QUuid> playing_;
    ReelPreview preview_;
    // The constructor sets just one of these two: the row of reels, or the page for a very short
    // lecture.
    QWidget *reels_ = nullptr;
    QWidget *short_ = nullptr;
    TextLabel *heading_ = nullptr;
    TextLabel *subtitle_ = nullptr;
    SecondaryButton *findMore_ = nullptr;
    PrimaryButton *export_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    // The key is the reel's id. The widgets belong to their Qt parent, and refresh() drops an
    // entry together with the column it deletes.
    QHash<QUuid, ReelColumn *> columns_;
    RefreshGate *gate_;
};

} // namespace qs
