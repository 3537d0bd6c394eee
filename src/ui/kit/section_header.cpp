/*
 * Places a title, an optional subtitle and an optional trailing widget by hand, without a QLayout.
 * frames() does the arithmetic for a given width, and the size hints, heightForWidth(),
 * firstBaseline() and resizeEvent() take their heights and positions from it, so what is reported
 * and what is placed agree. New texts and layout requests of the trailing widget end in
 * updateGeometry(), which makes the parent layout ask again.
 */
#include "ui/kit/section_header.h"

#include "ui/kit/text_label.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

constexpr int kSpacing = 16;
constexpr int kSpacerMinimum = 16;
constexpr int kSubtitleSpacing = 4;
// Between the texts and the trailing widget: the stack's spacing, then the spacer.
constexpr int kGap = kSpacing + kSpacerMinimum;

} // namespace

SectionHeader::SectionHeader(const QString &title, std::optional<QString> subtitle, TypeStyle style,
                             QWidget *trailing, QWidget *parent)
    : QWidget(parent),
      title_(new TextLabel(title, style, ColorToken::ink, this)),
      subtitle_(new TextLabel(subtitle.value_or(QString()), TypeStyle::small, ColorToken::muted, this)),
      trailing_(trailing)
{
    title_->setHeading(true);
    // The label exists even without a subtitle; while hidden it takes neither height nor spacing
    // in frames().
    subtitle_->setVisible(subtitle.has_value());
    if (trailing_) {
        trailing_->setParent(this);
        trailing_->installEventFilter(this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SectionHeader::setTitle(const QString &title)
{
    title_->setText(title);
    updateGeometry();
}

void SectionHeader::setSubtitle(std::optional<QString> subtitle)
{
    subtitle_->setText(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
    updateGeometry();
}

SectionHeader::Frames SectionHeader::frames(int width) const
{
    Frames f;
    // Stays at the invalid size (-1, -1) when there is nothing to place, which the width tests
    // below read as no trailing widget.
    QSize trailing;
    if (trailing_ && !trailing_->isHidden())
        trailing = trailing_->sizeHint();
    // With width 400 and a trailing widget of 100 the texts get 400 - 100 - 32 = 268. A width of
    // 120 would give -12, so the result is held at 1 or more.
    const int textWidth = std::max(1, trailing.isValid() && trailing.width() > 0 ? width - trailing.width() - kGap : width);
    const int titleHeight = title_->heightForWidth(textWidth);
    const int subtitleHeight = subtitle_->isHidden() ? 0 : subtitle_->heightForWidth(textWidth);
    const double titleBaseline = title_->firstBaseline();
    const double trailingBaseline = trailing.isValid() && trailing.width() > 0 ? qs::firstBaseline(trailing_.data()) : 0;
    // Whichever baseline sits lower sets the line; the other side moves down.
    const int textTop = trailing.width() > 0 ? int(std::round(std::max(0.0, trailingBaseline - titleBaseline))) : 0;
    // With a title baseline of 24 and a trailing one of 18, the trailing widget moves down 6 and
    // the texts stay at 0.
    const int trailingTop = int(std::round(std::max(0.0, titleBaseline - trailingBaseline)));
    f.title = QRect(0, textTop, textWidth, titleHeight);
    // QRect::bottom() is the last row inside, so 1 is added: a title 30 high ends at 30 and the
    // subtitle starts at 34.
    int bottom = f.title.bottom() + 1;
    if (!subtitle_->isHidden()) {
        f.subtitle = QRect(0, bottom + kSubtitleSpacing, textWidth, subtitleHeight);
        bottom = f.subtitle.bottom() + 1;
    }
    if (trailing.width() > 0) {
        f.trailing = QRect(width - trailing.width(), trailingTop, trailing.width(), trailing.height());
        bottom = std::max(bottom, f.trailing.bottom() + 1);
    }
    f.height = bottom;
    return f;
}

QSize SectionHeader::sizeHint() const
{
    int width = std::max(title_->sizeHint().width(), subtitle_->isHidden() ? 0 : subtitle_->sizeHint().width());
    if (trailing_ && !trailing_->isHidden())
        width += kGap + trailing_->sizeHint().width();
    return QSize(width, frames(width).height);
}

QSize SectionHeader::minimumSizeHint() const
{
    // The text column may shrink to 40, yet the height reported is the one at the preferred width.
    const int width = trailing_ && !trailing_->isHidden() ? trailing_->sizeHint().width() + kGap + 40 : 40;
    return QSize(width, frames(sizeHint().width()).height);
}

int SectionHeader::heightForWidth(int width) const { return frames(width).height; }

double SectionHeader::firstBaseline() const
{
    // A lower trailing baseline may have pushed the title down, so its top counts too.
    return frames(width()).title.top() + title_->firstBaseline();
}

void SectionHeader::resizeEvent(QResizeEvent *event)
{
    const Frames f = frames(width());
    title_->setGeometry(f.title);
    subtitle_->setGeometry(f.subtitle);
    if (trailing_)
        trailing_->setGeometry(f.trailing);
    QWidget::resizeEvent(event);
}

bool SectionHeader::eventFilter(QObject *watched, QEvent *event)
{
    // No layout manages the trailing widget, so its changed size hint is noticed here; the event
    // still goes on to it.
    if (watched == trailing_ && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

} // namespace qs
