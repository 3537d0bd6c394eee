#pragma once

#include "design/color_token.h"
#include "design/type_style.h"
#include "library/lecture.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace qs {

class AppModel;

// The round monogram of a teacher, size points across: the initials in bold
// on the highlight colour inside an ink ring. Screen readers skip it.
class Initials : public QWidget {
    Q_OBJECT
public:
    Initials(const Creator &creator, double size, QWidget *parent = nullptr);
    void setCreator(const Creator &creator);
    const QString &letters() const { return letters_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double size_;
    QString letters_;
};

// A text on one line, cut in the middle when it does not fit.
class MiddleElidedLabel : public QWidget {
    Q_OBJECT
public:
    MiddleElidedLabel(TypeStyle style, ColorToken color, QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return text_; }
    // What is drawn at the present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;
    TypeStyle style_;
    ColorToken color_;
    QString text_;
};

// The confirmation before signing out: a window-modal message box over the
// owner's window with a destructive "Sign out" and "Cancel". Only "Sign out"
// signs out; the box closes at once, before the server answers.
class SignOutConfirmation : public QObject {
    Q_OBJECT
public:
    SignOutConfirmation(AppModel &model, QWidget *owner);
    void ask();
    bool isAsking() const { return box_ != nullptr; }
    QMessageBox *box() const { return box_; }

private:
    AppModel &model_;
    QWidget *owner_;
    QPointer<QMessageBox> box_;
};

} // namespace qs
