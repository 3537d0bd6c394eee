/*
 * Declares an index of class notes: a widget that shows one tile per class, the texts it uses and
 * the helpers that turn a lecture into display strings. The view holds the model and the store by
 * reference and keeps its own copies of the lectures it shows, while each tile keeps a copy of its
 * single lecture. Refreshing is private to the view and is paired with a RefreshGate that callers
 * can reach through gate().
 */
#pragma once

#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QMenu;
class QVBoxLayout;

namespace qs {

class AppModel;
class CardMenu;
class IndexEmpty;
class LazyGrid;
class LectureStore;
class PageHeader;
class StatusChip;
class TextLabel;

// Static inline members let the header define these strings once for the whole program, however
// many sources include it.
struct NotesIndexTexts {
    static inline const QString title = QStringLiteral("Notes");
    static inline const QString emptyTitle = QStringLiteral("No notes yet");
    static inline const QString emptyMessage = QStringLiteral("Notes appear here after your first class finishes processing.");
    static inline const QString deleteNotes = QStringLiteral("Delete notes…");
    static inline const QString deleteClass = QStringLiteral("Delete class…");
    static inline const QString actionsPrefix = QStringLiteral("Actions for the notes of ");
    static inline const QString byPrefix = QStringLiteral("By ");
    static inline const QString bullet = QStringLiteral("• ");
};

namespace NotesIndexPresenter {
QList<Lecture> listed(const QList<Lecture> &withNotes, bool showsEmptyLibrary);
// "4 notes PDFs · 37 pages", one in the singular.
QString subtitle(const QList<Lecture> &listed);
// The date, " · " and the page count.
QString dateLine(const Lecture &lecture, const QDateTime &now);
// The first two headings with a creator line, else the first three, as "• " lines.
QStringList headingLines(const Lecture &lecture);
} // namespace NotesIndexPresenter

// The tile of one class's notes: the title page, texts, headings and the notes chip.
class NotesTile : public QAbstractButton {
    Q_OBJECT
public:
    NotesTile(AppModel &model, const Lecture &lecture, QWidget *parent = nullptr);
    // Swaps the lecture of an existing tile, so a tile can be updated without being built again.
    void setLecture(const Lecture &lecture);
    const Lecture &lecture() const { return lecture_; }
    QMenu *menu() const { return menu_; }
    CardMenu *menuButton() const { return menuButton_; }
    QStringList shownHeadings() const;

    bool hasHeightForWidth() const override { return true; }
    // The height ignores the width: it is 178 at 200 or at 600 pixels. It must stay equal to the
    // height in sizeHint, which spells the sum out.
    int heightForWidth(int) const override { return 170 + 8; }
    QSize sizeHint() const override { return QSize(300, 178); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A reference, so the model must outlive the tile.
    AppModel &model_;
    Lecture lecture_;
    TextLabel *title_;
    TextLabel *date_;
    TextLabel *creator_;
    QList<TextLabel *> headings_;
    StatusChip *chip_;
    QMenu *menu_;
    CardMenu *menuButton_;
    QWidget *page_;
    QWidget *texts_;
};

// Every class with notes, as tiles.
class NotesIndexView : public QWidget {
    Q_OBJECT
public:
    NotesIndexView(AppModel &model, LectureStore &store, QWidget *parent = nullptr);
    PageHeader *header() const { return header_; }
    IndexEmpty *emptyMessage() const { return empty_; }
    LazyGrid *grid() const { return grid_; }
    NotesTile *tile(const QUuid &lecture) const;
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();

    AppModel &model_;
    LectureStore &store_;
    PageHeader *header_;
    IndexEmpty *empty_;
    QWidget *scroll_;
    LazyGrid *grid_;
    // Keyed by string, whereas tile() takes a QUuid, so a lookup has to convert the id first.
    QHash<QString, Lecture> shown_;
    RefreshGate *gate_;
};

} // namespace qs
