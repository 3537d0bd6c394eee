#pragma once

#include "design/color_token.h"
#include "ui/kit/symbol.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace qs {

class TextLabel;

// The inline notice of a screen: a round symbol badge, a title over a message
// that wraps to as many lines as it needs, and the caller's action widgets on
// the right. No shadow, no close button, no timer.
class Banner : public QWidget {
    Q_OBJECT
public:
    enum class Kind { info, warning, error };

    struct KindLook {
        Symbol symbol;
        ColorToken symbolColor;
        ColorToken badgeFill;
        ColorToken outline;
    };
    static KindLook look(Kind kind);
    // The override when given, else the kind's own symbol.
    static Symbol badgeSymbol(Kind kind, std::optional<Symbol> override);

    Banner(const QString &title, const QString &message, Kind kind, std::optional<Symbol> symbol = std::nullopt,
           QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    Symbol symbol() const { return badgeSymbol(kind_, symbol_); }
    TextLabel *titleLabel() const { return title_; }
    TextLabel *messageLabel() const { return message_; }
    // Adds an action widget at the end of the actions row; the banner owns it.
    void addAction(QWidget *action);
    QWidget *actions() const { return actions_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Frames {
        QRectF badge;
        QRect title;
        QRect message;
        QRect actions;
        int height = 0;
    };
    Frames frames(int width) const;
    bool hasActions() const;

    Kind kind_;
    std::optional<Symbol> symbol_;
    TextLabel *title_;
    TextLabel *message_;
    QWidget *actions_;
    QHBoxLayout *actionsLayout_;
};

} // namespace qs
