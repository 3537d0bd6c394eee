#pragma once

#include "design/color_token.h"
#include "design/type_style.h"
#include "library/lecture.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <QVBoxLayout>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qs {

class AppModel;
class Chip;
class IconButton;
class LectureStore;
class Scheduler;

struct SectionEditorTexts {
    static inline const QString headingPlaceholder = QStringLiteral("Heading");
    static inline const QString pointPlaceholder = QStringLiteral("Key point");
    static inline const QString headingName = QStringLiteral("Section heading");
    static inline const QString boardName = QStringLiteral("Board snapshot");
    static inline const QString deletePointHelp = QStringLiteral("Delete this point");
};

// What a section card shows, worked out without widgets.
namespace SectionEditorPresenter {
// The picture beside the heading: none, the drawn board of the section's
// topic (a class without a folder), or its last snapshot when that reads.
struct Picture {
    enum class Kind { none, drawn, snapshot };
    Kind kind = Kind::none;
    QImage image; // snapshot
};
Picture picture(const Lecture &lecture, const NotesSection &section, bool showsSnapshot);
// The key point at position, or "" outside the list.
QString pointText(const NotesSection &section, int position);
QString watchText(const NotesSection &section);        // "Watch 0:00–1:05"
QString watchName(const NotesSection &section);        // "Watch this part from 0:00"
QString deleteSectionName(const NotesSection &section); // "Delete section " + heading
QString pointName(int position);                        // "Key point 1" for position 0
QString deletePointName(int position);                  // "Delete key point 1"
// Line breaks of pasted text become spaces: the notes are line-based.
QString singleLine(QString text);
} // namespace SectionEditorPresenter

// A snapshot picture read once per file version: keyed by path and
// modification time, so republishing a lecture reads nothing again.
std::optional<QImage> cachedSnapshot(const QString &file);

// A frameless plain-text field that grows to its wrapped text (heightForWidth).
// Return and Enter end editing; pasted line breaks become spaces.
class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextField(TypeStyle style, ColorToken color, const QString &placeholder, QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Sets the text only when it differs and the field is not being edited,
    // so focus and cursor survive a republish.
    void present(const QString &text);
    TypeStyle style() const { return style_; }
    // From the field's top to its first baseline.
    double firstBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // Every change the teacher makes, untrimmed.
    void edited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool event(QEvent *event) override;

private:
    void applyStyle();

    TypeStyle style_;
    ColorToken color_;
    bool presenting_ = false;
    // The last height worked out from the text, by width.
    struct Estimate {
        int width = -1;
        int height = 0;
    };
    mutable Estimate estimate_;
};

// A plain button drawn as a chip.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChipButton(QWidget *parent = nullptr);
    void setContent(const QString &text, Symbol symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    std::optional<Symbol> symbol_;
};

// The 88 × 55 board picture of a section card: its snapshot or drawn board.
class SectionPicture : public QWidget {
    Q_OBJECT
public:
    explicit SectionPicture(QWidget *parent = nullptr);
    void present(const SectionEditorPresenter::Picture &picture, BoardTopic topic);
    SectionEditorPresenter::Picture::Kind kind() const { return picture_.kind; }
    QSize sizeHint() const override { return {88, 55}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SectionEditorPresenter::Picture picture_;
    BoardTopic topic_ = BoardTopic::empty;
};

// One key point: the accent dot on the first baseline, the field, the delete cross.
class KeyPointRow : public QWidget {
    Q_OBJECT
public:
    explicit KeyPointRow(QWidget *parent = nullptr);
    GrowingTextField *field() const { return field_; }
    QAbstractButton *deleteButton() const { return delete_; }
    void setPosition(int position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int fieldWidth(int width) const;

    GrowingTextField *field_;
    QAbstractButton *delete_;
};

// The card of one notes section: its board picture, the heading and key
// points edited in place, the watch chip and the delete buttons. It keeps no
// copy of the text: every change goes to the store, and present() shows the
// section as the parent last read it.
class NotesSectionEditor : public QWidget {
    Q_OBJECT
public:
    // watch: what the chip does; none switches the class view to the video tab.
    NotesSectionEditor(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
                       const NotesSection &section, bool showsSnapshot, std::function<void()> watch = {},
                       QWidget *parent = nullptr);

    const QUuid &sectionId() const { return sectionId_; }
    const NotesSection &section() const { return section_; }
    void present(const Lecture &lecture, const NotesSection &section);
    void setShowsSnapshot(bool shows);

    GrowingTextField *headingField() const { return heading_; }
    ChipButton *watchChip() const { return watch_; }
    IconButton *deleteButton() const { return delete_; }
    SectionPicture *picture() const { return picture_; }
    int pointCount() const { return int(rows_.size()); }
    KeyPointRow *pointRow(int position) const { return rows_.at(std::size_t(position)); }

    // The edits, as the fields send them; a section or position no longer in
    // the store is left alone.
    void editHeading(const QString &text);
    void editPoint(int position, const QString &text);
    // Ends editing in the window first, so no field is edited while rows shift.
    void deletePoint(int position);

private:
    void setPointCount(int count);

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureId_;
    QUuid sectionId_;
    bool showsSnapshot_;
    std::function<void()> watchAction_;
    NotesSection section_;
    std::optional<QString> folder_;
    bool presented_ = false;

    SectionPicture *picture_;
    GrowingTextField *heading_;
    ChipButton *watch_;
    IconButton *delete_;
    QVBoxLayout *points_;
    std::vector<KeyPointRow *> rows_;
};

// Widgets of a column kept by identifier: reconcile() makes the new ones,
// updates the ones kept, deletes the ones gone and moves them into order
// after the widget `after`, never remaking a widget that stays.
template <typename W>
class KeyedColumn {
public:
    KeyedColumn(QVBoxLayout *column, QWidget *after) : column_(column), after_(after) {}

    void reconcile(const QList<QUuid> &ids, const std::function<W *(int index)> &make,
                   const std::function<void(W *, int index)> &update)
    {
        QList<QUuid> order;
        for (int i = 0; i < ids.size(); ++i) {
            if (order.contains(ids.at(i)))
                continue;
            order << ids.at(i);
            const auto it = widgets_.find(ids.at(i));
            if (it == widgets_.end())
                widgets_.emplace(ids.at(i), make(i));
            else
                update(it->second, i);
        }
        for (auto it = widgets_.begin(); it != widgets_.end();) {
            if (!order.contains(it->first)) {
                delete it->second;
                it = widgets_.erase(it);
            } else {
                ++it;
            }
        }
        const int first = after_ ? column_->indexOf(after_) + 1 : 0;
        for (int i = 0; i < order.size(); ++i) {
            W *widget = widgets_.at(order.at(i));
            if (column_->indexOf(widget) != first + i) {
                column_->removeWidget(widget);
                column_->insertWidget(first + i, widget);
            }
        }
        order_ = order;
    }
    QList<W *> widgets() const
    {
        QList<W *> list;
        for (const QUuid &id : order_)
            list << widgets_.at(id);
        return list;
    }
    W *find(const QUuid &id) const
    {
        const auto it = widgets_.find(id);
        return it == widgets_.end() ? nullptr : it->second;
    }

private:
    QVBoxLayout *column_;
    QWidget *after_;
    std::map<QUuid, W *> widgets_;
    QList<QUuid> order_;
};

} // namespace qs
