#pragma once

#include "design/color_token.h"
#include "ui/kit/symbol.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace qs {

class LinkButton;

// The transient one-line message on a capsule with a hard shadow (room kept
// right and below): the kind's symbol, the message, and a link-styled action
// only when both its title and its action are given.
class Toast : public QWidget {
    Q_OBJECT
public:
    enum class Kind { info, success, error };

    struct KindLook {
        Symbol symbol;
        ColorToken color;
    };
    static KindLook look(Kind kind);

    Toast(const QString &message, Kind kind, std::optional<QString> actionTitle = std::nullopt,
          std::function<void()> action = {}, QWidget *parent = nullptr);

    const QString &message() const { return message_; }
    Kind kind() const { return kind_; }
    // The action button, or null when the toast has none.
    LinkButton *actionButton() const { return actionButton_; }
    QRectF faceRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double messageWidth() const;

    QString message_;
    Kind kind_;
    LinkButton *actionButton_ = nullptr;
};

} // namespace qs
