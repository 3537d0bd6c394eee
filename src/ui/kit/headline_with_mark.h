#pragma once

#include "design/type_style.h"
#include "ui/kit/baseline.h"

#include <QWidget>

#include <optional>

namespace qs {

// A headline with one word or phrase on a highlighter band. On one line when
// it fits the width, else the words before the mark go to a line of their
// own above it. Assistive technology reads it once, as a heading.
class HeadlineWithMark : public QWidget, public BaselineProvider {
    Q_OBJECT
public:
    // The headline around its first marked occurrence.
    struct Parts {
        QString leading;  // spaces and tabs trimmed from both ends
        QString marked;   // the highlighted string itself
        QString trailing; // untouched
        friend bool operator==(const Parts &, const Parts &) = default;
    };
    // None when highlighted is absent, empty or not in text (case-sensitive,
    // canonically equivalent forms equal).
    static std::optional<Parts> split(const QString &text, const std::optional<QString> &highlighted);

    enum class Layout { plain, oneLine, twoLines };

    HeadlineWithMark(const QString &text, std::optional<QString> highlighted, TypeStyle style,
                     QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    const std::optional<Parts> &parts() const { return parts_; }
    void setContent(const QString &text, std::optional<QString> highlighted);
    // Lines of a plain headline and of the leading part, left or centred.
    void setAlignment(Qt::Alignment alignment);

    // The width the one-line layout needs, band overhang included.
    double oneLineWidth() const;
    Layout layoutFor(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    double firstBaseline() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;
    double lineHeight() const;
    double advance(const QString &text) const;
    // The one-line row: leading (with its space), mark, trailing.
    QString leadingWithSpace() const;

    QString text_;
    std::optional<QString> highlighted_;
    std::optional<Parts> parts_;
    TypeStyle style_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace qs
