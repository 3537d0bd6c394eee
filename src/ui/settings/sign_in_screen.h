#pragma once

#include <QWidget>

namespace qs {

class AppModel;
class Showcase;
class SignInForm;

// The sign-in screen: the wordmark, the sign-in form and a privacy note in a
// 388-point column, and the showcase card beside it.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(AppModel &model, QWidget *parent = nullptr);

    SignInForm *form() const { return form_; }
    Showcase *showcase() const { return showcase_; }
    QWidget *leftColumn() const { return left_; }

    static constexpr int kColumnWidth = 388;

private:
    SignInForm *form_;
    Showcase *showcase_;
    QWidget *left_;
};

} // namespace qs
