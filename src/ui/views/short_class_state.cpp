/*
 * Words a class's length as an explanation and shows it in a bordered card under a symbol and a
 * title. The text is set once, at construction. It wraps, so the card's height depends on its
 * width and the size methods ask the layout for both.
 */
#include "ui/views/short_class_state.h"

#include "design/shape.h"
#include "ui/kit/text.h"
#include "ui/kit/text_label.h"
#include "ui/views/symbol_disc.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

namespace ShortClassPresenter {

// Truncating keeps 59.9 at 59; rounding would call a class under a minute 60 seconds long. The
// finite test comes first because converting NaN or infinity to an integer is undefined.
long long wholeSeconds(double duration)
{
    if (!std::isfinite(duration) || duration <= 0)
        return 0;
    return static_cast<long long>(std::trunc(duration));
}

QString explanation(double duration)
{
    return QStringLiteral("Reels need at least a minute of teaching. This class is ") +
           countNoun(wholeSeconds(duration), QStringLiteral("second"), QStringLiteral("seconds")) +
           QStringLiteral(", so we made notes and captions only.");
}

} // namespace ShortClassPresenter

namespace {
constexpr int kPadding = 32;
constexpr int kTextWidth = 420;
} // namespace

VeryShortReelsState::VeryShortReelsState(double duration, QWidget *parent)
    : QWidget(parent),
      explanation_(new TextLabel(ShortClassPresenter::explanation(duration), TypeStyle::body, ColorToken::muted))
{
    // The layout is installed on the card, so the labels and the disc, created without a parent,
    // become its children when added.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);
    column->addWidget(new SymbolDisc(Symbol::timer, 22, 52, ColorToken::background), 0, Qt::AlignHCenter);
    auto *title = new TextLabel(ShortClassTexts::title, TypeStyle::h3, ColorToken::ink);
    title->setHeading(true);
    column->addWidget(title, 0, Qt::AlignHCenter);
    explanation_->setAlignment(Qt::AlignHCenter);
    explanation_->setMaximumTextWidth(kTextWidth);
    explanation_->setMaximumWidth(kTextWidth);
    column->addWidget(explanation_, 0, Qt::AlignHCenter);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells an enclosing layout to ask heightForWidth; without it the wrapped lines might not get
    // their room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int VeryShortReelsState::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize VeryShortReelsState::sizeHint() const
{
    // Width first, then the height at that width, so the hint counts the lines the text really
    // wraps to.
    const int width = layout()->totalSizeHint().width();
    return {width, heightForWidth(width)};
}

QSize VeryShortReelsState::minimumSizeHint() const { return layout()->totalMinimumSize(); }

void VeryShortReelsState::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), 24, 2, Palette::ink());
}

} // namespace qs
