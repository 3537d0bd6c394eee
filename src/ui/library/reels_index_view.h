/*
 * Declares the index of reels: the keep filter and its pills, presenter functions that work on
 * plain lists without a widget, the cell for one reel and the view that joins them. The view owns
 * the current filter and a hash of the entries shown, and builds or updates cells from that hash.
 * Both widget classes hold the model by reference, so it must outlive them.
 */
#pragma once

#include "library/lecture_store.h"
#include "ui/kit/refresh_gate.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <array>

class QMenu;

namespace qs {

class AppModel;
class IndexEmpty;
class LazyGrid;
class PageHeader;
class ReelCard;
class SegmentedPills;
class TextLabel;

struct ReelsIndexTexts {
    static inline const QString title = QStringLiteral("Reels");
    static inline const QString emptyTitle = QStringLiteral("No reels here");
    static inline const QString emptyMessage = QStringLiteral("Reels appear here after a class has its notes.");
    static inline const QString deleteReel = QStringLiteral("Delete reel…");
};

enum class KeepFilter { all, kept, undecided };
// The order here is the order of the pills, and the view starts with the first one selected. A new
// filter has to be added here as well as to the enum.
inline constexpr std::array<KeepFilter, 3> allKeepFilters{KeepFilter::all, KeepFilter::kept, KeepFilter::undecided};
// "All", "Kept", "To review".
QString pillTitle(KeepFilter filter);

namespace ReelsIndexPresenter {
bool lists(KeepFilter filter, KeepDecision decision);
// Keeps the order of the given list and returns nothing when showsEmptyLibrary is set.
QList<LectureStore::LectureReel> entries(const QList<LectureStore::LectureReel> &all, KeepFilter filter,
                                         bool showsEmptyLibrary);
// "12 reels from 4 classes · 3 kept" over every reel, discarded ones included.
QString subtitle(const QList<LectureStore::LectureReel> &all, const QList<Lecture> &lectures);
} // namespace ReelsIndexPresenter

// One reel of the index: its card, its title and its class's title.
class ReelsIndexCell : public QAbstractButton {
    Q_OBJECT
public:
    ReelsIndexCell(AppModel &model, const LectureStore::LectureReel &entry, QWidget *parent = nullptr);
    void setEntry(const LectureStore::LectureReel &entry);
    const LectureStore::LectureReel &entry() const { return entry_; }
    ReelCard *card() const { return card_; }
    QMenu *menu() const { return menu_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it needs a body. It is empty because the
    // card and the two labels are child widgets that paint themselves.
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    AppModel &model_;
    // A copy, read when the cell is clicked or its delete action fires, so setEntry also redirects
    // those.
    LectureStore::LectureReel entry_;
    ReelCard *card_;
    TextLabel *reelTitle_;
    TextLabel *lectureTitle_;
    QMenu *menu_;
};

// Every reel of every class in one grid, filtered by the keep decision.
class ReelsIndexView : public QWidget {
    Q_OBJECT
public:
    ReelsIndexView(AppModel &model, LectureStore &store, QWidget *parent = nullptr);
    KeepFilter filter() const { return filter_; }
    void setFilter(KeepFilter filter);
    PageHeader *header() const { return header_; }
    SegmentedPills *pills() const { return pills_; }
    IndexEmpty *emptyMessage() const { return empty_; }
    LazyGrid *grid() const { return grid_; }
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();

    AppModel &model_;
    LectureStore &store_;
    KeepFilter filter_ = KeepFilter::all;
    PageHeader *header_;
    SegmentedPills *pills_;
    IndexEmpty *empty_;
    QWidget *scroll_;
    LazyGrid *grid_;
    // The entries that pass the filter, by reel id without braces. Each refresh clears and refills
    // it.
    QHash<QString, LectureStore::LectureReel> shown_;
    RefreshGate *gate_;
};

} // namespace qs
