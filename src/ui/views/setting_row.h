#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qs {

class TextLabel;

// One labelled row of a settings group: the title with an optional wrapping
// detail below it on the left, the caller's control on the right.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(const QString &title, std::optional<QString> detail, QWidget *control, QWidget *parent = nullptr);

    TextLabel *titleLabel() const { return title_; }
    TextLabel *detailLabel() const { return detail_; }
    QWidget *control() const { return control_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Frames {
        QRect title;
        QRect detail;
        QRect control;
        int height = 0;
    };
    Frames frames(int width) const;
    void place();

    TextLabel *title_;
    TextLabel *detail_;
    QPointer<QWidget> control_;
};

// The hairline between two rows.
class RowDivider : public QWidget {
    Q_OBJECT
public:
    explicit RowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qs
