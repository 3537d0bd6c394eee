/*
 * Builds the sign-in screen once, in the constructor: a fixed-width column with the form beside a
 * showcase that takes the remaining width. The form gets the model; the other parts are static
 * here.
 */
#include "ui/settings/sign_in_screen.h"

#include "ui/kit/board_art.h"
#include "ui/settings/sign_in_form.h"
#include "ui/settings/sign_in_parts.h"
#include "ui/settings/sign_in_showcase.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qs {

SignInScreen::SignInScreen(AppModel &model, QWidget *parent) : QWidget(parent)
{
    left_ = new QWidget(this);
    left_->setFixedWidth(kColumnWidth);
    auto *column = new QVBoxLayout(left_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Wordmark(20, left_), 0, Qt::AlignLeft);
    column->addSpacing(32);
    // This stretch and the equal one below the form centre it between wordmark and note, with at
    // least 32 on either side.
    column->addStretch(1);
    form_ = new SignInForm(model, SignInForm::Layout::full, left_);
    column->addWidget(form_);
    column->addSpacing(32);
    column->addStretch(1);
    column->addWidget(
        new SymbolLine(Symbol::lockShield, SignInTexts::screenPrivacy, TypeStyle::small, ColorToken::muted, left_));

    showcase_ = new Showcase(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    auto *leftPad = new QVBoxLayout;
    leftPad->setContentsMargins(32, 52, 0, 32);
    leftPad->addWidget(left_);
    row->addLayout(leftPad);
    auto *rightPad = new QVBoxLayout;
    rightPad->setContentsMargins(0, 24, 24, 24);
    // With the 388 column, its padding and the gaps, the row needs at least 32 + 388 + 32 + 520 +
    // 24 = 996.
    showcase_->setMinimumWidth(520);
    rightPad->addWidget(showcase_);
    row->addLayout(rightPad, 1);
}

} // namespace qs
