#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace qs {

class InkBox;
class SettingRow;

// A titled box of setting rows: the title upper-cased above it (none when
// absent), the rows on a bordered surface, 24 points of room below.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroup(std::optional<QString> title = std::nullopt, QWidget *parent = nullptr);

    // A row, after a divider when rows come before it.
    void addRow(SettingRow *row);
    // Any other content, without a divider.
    void addWidget(QWidget *widget);

    QWidget *titleLabel() const { return title_; }
    InkBox *box() const { return box_; }

private:
    QWidget *title_ = nullptr;
    InkBox *box_;
    int rows_ = 0;
};

// A tinted note with the lock symbol and one wrapping paragraph.
class PrivacyNote : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyNote(const QString &text, QWidget *parent = nullptr);
    const QString &text() const { return text_; }

private:
    QString text_;
};

} // namespace qs
