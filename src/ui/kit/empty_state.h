/*
 * Declares a widget that arranges its own children and grows taller as it gets narrower, with all
 * placement computed from the width alone.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qs {

class HeadlineWithMark;
class TextLabel;

// The centred headline, message and optional accessory of an empty screen.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    // The accessory may be null; otherwise it is reparented to this widget, which then owns it.
    EmptyState(const QString &headline, std::optional<QString> highlighted, const QString &message,
               QWidget *accessory = nullptr, QWidget *parent = nullptr);

    HeadlineWithMark *headline() const { return headline_; }
    TextLabel *message() const { return message_; }
    QWidget *accessory() const { return accessory_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The result of one layout pass, before any vertical centring; accessory stays an empty
    // rectangle when none is shown.
    struct Frames {
        QRect headline;
        QRect message;
        QRect accessory;
        int height = 0;
    };
    Frames frames(int width) const;

    HeadlineWithMark *headline_;
    TextLabel *message_;
    // Turns null if the accessory is destroyed elsewhere.
    QPointer<QWidget> accessory_;
};

} // namespace qs
