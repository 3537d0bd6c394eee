/*
 * Builds the two kinds of box a settings pane is made of: a group of rows under an optional title,
 * and a tinted note. Both put their content in an InkBox, which paints the fill and the border,
 * while the title and the lock symbol are small widgets that paint themselves. Rows appear in the
 * order of the addRow calls, which also place the dividers.
 */
#include "ui/settings/settings_group.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/settings/settings_ink_box.h"
#include "ui/views/setting_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qs {
namespace {

// The group's title: upper case, caption semibold with 0.6 points of tracking.
class GroupTitle : public QWidget {
public:
    explicit GroupTitle(const QString &title, QWidget *parent = nullptr) : QWidget(parent), text_(title.toUpper())
    {
        setAccessibleRole(this, AccessibleRole::heading);
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Measured with the font that paintEvent uses, tracking included, and rounded up so the
        // text fits: a width of 61.3 gives 62, plus the indent of 4, so 66.
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(metrics.horizontalAdvance(text_))) + kIndent, int(std::ceil(metrics.height())));
    }
    // A width of 0 keeps a long title from setting the least width of the pane; the height is not
    // given up.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::muted());
        painter.drawText(QRectF(kIndent, 0, width() - kIndent, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    static constexpr int kIndent = 4;
    // Hides QWidget::font(). It is worked out at each call, so measuring and painting follow the
    // current type scale with no cached font to renew.
    QFont font() const
    {
        QFont f = Font::qs(TypeStyle::captionSemibold, typeScale(this));
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return f;
    }
    QString text_;
};

// The lock symbol at 16 points, medium weight.
class LockSymbol : public QWidget {
public:
    explicit LockSymbol(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSymbol(painter, Symbol::lockShield, SymbolWeight::medium, QRectF(rect()), Palette::ink());
    }

private:
    static constexpr int kSide = 20;
};

} // namespace

// Without a title, title_ stays null, so users of titleLabel() must allow for that.
SettingsGroup::SettingsGroup(std::optional<QString> title, QWidget *parent)
    : QWidget(parent), box_(new InkBox(InkBox::standard(), QMargins(16, 4, 16, 4)))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    if (title) {
        title_ = new GroupTitle(*title);
        column->addWidget(title_);
    }
    column->addWidget(box_);
}

void SettingsGroup::addRow(SettingRow *row)
{
    // The count is compared before it goes up: the first row sees 0 and gets no divider, the
    // second sees 1 and gets one. Three rows have two dividers.
    if (rows_++ > 0)
        box_->column()->addWidget(new RowDivider);
    box_->column()->addWidget(row);
}

// Leaves rows_ alone, so a first row added after such content still has no divider before it.
void SettingsGroup::addWidget(QWidget *widget) { box_->column()->addWidget(widget); }

PrivacyNote::PrivacyNote(const QString &text, QWidget *parent) : QWidget(parent), text_(text)
{
    QColor tint = Palette::highlight();
    tint.setAlphaF(0.18);
    auto *box = new InkBox({tint, metrics::Radius::card, 1.5, Palette::ink()}, QMargins(16, 16, 16, 16));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new LockSymbol, 0, Qt::AlignTop);
    auto *paragraph = new TextLabel(text, TypeStyle::small, ColorToken::ink);
    // A new QSizePolicy has height-for-width off. It is turned on because the paragraph wraps, so
    // its height depends on the width the row leaves it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    paragraph->setSizePolicy(policy);
    // The stretch gives the spare width to the text; the symbol stays at the top, beside the first
    // line.
    row->addWidget(paragraph, 1);
    box->column()->addLayout(row);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
}

} // namespace qs
