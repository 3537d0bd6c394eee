#pragma once

#include "library/lecture.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>
#include <QUuid>

namespace qs {

class LectureStore;

// A reel's decision set through the store, which would toggle a decision
// already made back to undecided: a decision already made stays.
void decideReel(LectureStore &store, const QUuid &lecture, const QUuid &reel, KeepDecision decision);
// A reel's title as typed, stored untrimmed.
void renameReel(LectureStore &store, const QUuid &lecture, const QUuid &reel, const QString &title);

// The capsule with which a reel is kept or discarded; a selected one still runs
// its action when clicked.
class DecisionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Tone { keep, discard };

    struct Look {
        QColor fill;
        QColor text;
    };
    static Look look(bool selected, Tone tone);

    DecisionButton(const QString &title, Symbol symbol, bool selected, Tone tone, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    Tone tone() const { return tone_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Checked only mirrors the selection for assistive technology: a click never toggles it.
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol symbol_;
    bool selected_;
    Tone tone_;
};

} // namespace qs
