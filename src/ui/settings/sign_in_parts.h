#pragma once

#include "design/color_token.h"
#include "design/type_style.h"
#include "ui/kit/animator.h"
#include "ui/kit/symbol.h"

#include <QLineEdit>
#include <QWidget>

namespace qs {

class TextLabel;

// Screen readers skip the widget: its picture says nothing the text beside it
// does not.
void hideFromScreenReaders(QWidget *widget);

// The small turning ring of a busy button; with motion frozen it rests.
class SignInSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SignInSpinner(const QColor &color, QWidget *parent = nullptr);
    static constexpr int kSide = 16;
    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor color_;
    Animator angle_;
};

// A symbol before a wrapping text, top-aligned: the sign-in screen's privacy
// note, the failure line, the steps of the sent view.
class SymbolLine : public QWidget {
    Q_OBJECT
public:
    SymbolLine(Symbol symbol, const QString &text, TypeStyle style, ColorToken color, QWidget *parent = nullptr);
    TextLabel *label() const { return label_; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double symbolBox() const;

    Symbol symbol_;
    ColorToken color_;
    TextLabel *label_;
};

// The line edit of a sign-in field: frameless text in body ink on a 46-point
// surface box with an ink outline (radius 12), 16 points of inner margin.
class SignInLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SignInLineEdit(QWidget *parent = nullptr);
    static constexpr int kHeight = 46;
    QSize sizeHint() const override { return QSize(240, kHeight); }
    QSize minimumSizeHint() const override { return QSize(60, kHeight); }

signals:
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// One labelled field of the sign-in form: the label in smallSemibold, 6 points
// above the line edit, which assistive technology reads by the label. The
// focus ring lies outside the field; its parent draws it.
class SignInField : public QWidget {
    Q_OBJECT
public:
    SignInField(const QString &label, const QString &placeholder, QWidget *parent = nullptr);
    SignInLineEdit *edit() const { return edit_; }
    TextLabel *label() const { return label_; }

private:
    TextLabel *label_;
    SignInLineEdit *edit_;
};

} // namespace qs
