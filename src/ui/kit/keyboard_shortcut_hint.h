#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

namespace qs {

// A shortcut as a row of small key caps, each on a thin hard shadow, after an
// optional muted label. Assistive technology reads one spoken label.
class KeyboardShortcutHint : public QWidget {
    Q_OBJECT
public:
    KeyboardShortcutHint(const QStringList &keys, std::optional<QString> label = std::nullopt,
                         QWidget *parent = nullptr);

    // "<label> shortcut <keys>": the label and a space when given, the key
    // glyphs ⌘ ⌥ ⇧ ⌃ as the words Ctrl, Alt, Shift, Super, other keys as they are.
    static QString spokenLabel(const QStringList &keys, const std::optional<QString> &label);
    // A cap's size for its key text at a type scale: at least 24 high and 30 wide.
    static QSizeF capSize(const QString &key, double typeScale);

    const QStringList &keys() const { return keys_; }
    void setKeys(const QStringList &keys);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double labelWidth() const;

    QStringList keys_;
    std::optional<QString> label_;
};

} // namespace qs
