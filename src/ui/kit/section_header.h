#pragma once

#include "design/type_style.h"
#include "ui/kit/baseline.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qs {

class TextLabel;

// A title (read as a heading) with an optional muted subtitle below it and a
// trailing widget on the right, whose first baseline lines up with the title's.
class SectionHeader : public QWidget, public BaselineProvider {
    Q_OBJECT
public:
    SectionHeader(const QString &title, std::optional<QString> subtitle = std::nullopt,
                  TypeStyle style = TypeStyle::h2, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    TextLabel *titleLabel() const { return title_; }
    TextLabel *subtitleLabel() const { return subtitle_; }
    QWidget *trailing() const { return trailing_; }
    void setTitle(const QString &title);
    void setSubtitle(std::optional<QString> subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    double firstBaseline() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Frames {
        QRect title;
        QRect subtitle;
        QRect trailing;
        int height = 0;
    };
    Frames frames(int width) const;

    TextLabel *title_;
    TextLabel *subtitle_;
    QPointer<QWidget> trailing_;
};

} // namespace qs
