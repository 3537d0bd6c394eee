#pragma once

#include "design/color_token.h"
#include "ui/kit/symbol.h"

#include <QWidget>

#include <functional>

namespace qs {

class SecondaryButton;
class TextLabel;

// The card of one permission: icon, name, the reason it is needed, the status
// in words and colour and, while not granted, a small button that leads to
// where the permission is given.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    enum class Status { granted, notGranted, unknown };

    struct StatusLook {
        Symbol symbol;
        ColorToken color;
        QString word;
        bool showsButton;
    };
    static StatusLook look(Status status);
    // "<title>. <reason>. <status word>".
    static QString accessibleLabel(const QString &title, const QString &reason, Status status);

    PermissionRow(const QString &title, const QString &reason, Symbol symbol, Status status,
                  const QString &actionTitle, std::function<void()> openSettings, QWidget *parent = nullptr);

    Status status() const { return status_; }
    void setStatus(Status status);
    SecondaryButton *actionButton() const { return button_; }
    TextLabel *titleLabel() const { return title_; }
    TextLabel *reasonLabel() const { return reason_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Frames {
        QRectF icon;
        QRect title;
        QRect reason;
        QRectF status;
        QRect button;
        int height = 0;
    };
    Frames frames(int width) const;
    double statusWidth() const;
    int trailingWidth() const;

    Symbol symbol_;
    Status status_;
    TextLabel *title_;
    TextLabel *reason_;
    SecondaryButton *button_;
};

} // namespace qs
