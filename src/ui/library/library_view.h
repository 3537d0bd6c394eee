#pragma once

#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/text_label.h"
#include "ui/library/lazy_grid.h"
#include "ui/library/library_presenter.h"
#include "ui/views/pill_menu.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace qs {

class AppModel;
class CardMenu;
class LazyGrid;
class LectureCard;
class LectureStore;
class PillMenu;
class PrimaryButton;
class Scheduler;
class TextLabel;

// One card of the grid: a click opens the class; the corner menu and the
// context menu offer its actions.
class LibraryCell : public QAbstractButton {
    Q_OBJECT
public:
    LibraryCell(AppModel &model, const Lecture &lecture, QWidget *parent = nullptr);
    ~LibraryCell() override;

    void setLecture(const Lecture &lecture);
    const Lecture &lecture() const { return lecture_; }
    LectureCard *card() const { return card_; }
    CardMenu *menuButton() const { return menuButton_; }
    // The menu's items, made for the lecture as it is now.
    QMenu *menu() const { return menu_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fillMenu();

    AppModel &model_;
    Lecture lecture_;
    // Read by the still's loader on its thread: a card gone needs no still.
    std::shared_ptr<std::atomic_bool> shown_ = std::make_shared<std::atomic_bool>(true);
    LectureCard *card_;
    QMenu *menu_;
    CardMenu *menuButton_;
};

// The pill-shaped search field of the library header.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(const QString &placeholder, QWidget *parent = nullptr);
    QLineEdit *edit() const { return edit_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *edit_;
};

// The library page: the permission-missing view, the grid with its header,
// or the empty state with the record button.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    LibraryView(AppModel &model, LectureStore &store, Scheduler &scheduler, QWidget *parent = nullptr);

    LibraryState state() const { return state_; }
    const QString &search() const { return search_; }
    void setSearch(const QString &text);
    LectureSort sort() const { return sort_; }
    void setSort(LectureSort sort);

    // Parts of the grid state; null in the other states.
    SearchField *searchField() const { return searchField_; }
    PillMenu *sortMenu() const { return sortMenu_; }
    PrimaryButton *recordButton() const { return record_; }
    TextLabel *summaryLabel() const { return summary_; }
    TextLabel *noMatchLabel() const { return noMatch_; }
    LazyGrid *grid() const { return grid_; }
    QScrollArea *scrollArea() const { return scroll_; }
    QWidget *content() const { return content_; }
    RefreshGate *gate() const { return gate_; }
    // The cell of a lecture, made or not yet made.
    LibraryCell *cell(const QUuid &lecture) const;

private:
    void refresh();
    void build(LibraryState state);
    QWidget *buildGrid();
    QWidget *buildEmpty();

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    QString search_;
    LectureSort sort_ = LectureSort::newest;
    LibraryState state_ = LibraryState::grid;
    bool built_ = false;
    QVBoxLayout *column_;
    QPointer<QWidget> content_;
    QPointer<SearchField> searchField_;
    QPointer<PillMenu> sortMenu_;
    QPointer<PrimaryButton> record_;
    QPointer<TextLabel> summary_;
    QPointer<TextLabel> noMatch_;
    QPointer<LazyGrid> grid_;
    QPointer<QScrollArea> scroll_;
    QHash<QString, Lecture> shown_; // the lectures the grid lists, by id
    RefreshGate *gate_;
};

} // namespace qs
