/*
 * Lays out the welcome step: a text column that takes the spare width, and beside it a reel card
 * of fixed size. A repeating timer moves the caption on by one word and hands the card a whole new
 * content each time, with only the current word changed. word_ and the card's first content both
 * start from kFirstWord, so the first tick goes on from the word already shown.
 */
#include "ui/settings/onboarding_welcome_step.h"

#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/board_art.h"
#include "ui/kit/reel_card.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/settings/onboarding_texts.h"
#include "ui/settings/settings_highlighted_label.h"
#include "ui/views/tagline.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/thumbnails.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qs {
namespace {

using T = OnboardingTexts;

constexpr int kReelWidth = 210;

// Everything but the word is constant, so the card can be refilled on each tick without keeping
// the last content.
ReelCard::Content reelContent(int word)
{
    ReelCard::Content content;
    content.duration = T::reelDuration;
    content.captionWords = T::reelWords;
    content.currentWord = word;
    content.titleCard = T::reelTitle;
    content.isPlaying = true;
    content.state = ReelKeepState::undecided;
    return content;
}

// The tagline on two lines, read once as a heading.
class WelcomeTagline : public QWidget {
public:
    // The role and the spoken text sit on the container, so the two labels count as one heading
    // and not as two separate lines.
    explicit WelcomeTagline(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAccessibleRole(this, AccessibleRole::heading);
        setAccessibleName(Tagline::spoken());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new TextLabel(Tagline::first, TypeStyle::display, ColorToken::ink));
        column->addWidget(new HighlightedLabel(Tagline::second, TypeStyle::display, 0.4));
    }
};

// The lock symbol at 13 points beside its line.
class SmallLock : public QWidget {
public:
    explicit SmallLock(QWidget *parent = nullptr) : QWidget(parent)
    {
        // Rounded up, since a widget's size is whole pixels and rounding down would cut the
        // symbol's edge: a side of 15.2 gives 16.
        const int side = int(std::ceil(symbolSide(13)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSymbol(painter, Symbol::lockShield, SymbolWeight::medium, QRectF(rect()), Palette::ink());
    }
};

} // namespace

WelcomeStep::WelcomeStep(Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), reel_(new ReelCard(reelContent(kFirstWord), new ReelFrame(BoardTopic::recursion, 0.62)))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(48, 32, 48, 32);
    row->setSpacing(32);

    // The left column sits at its own height, centred beside the reel.
    auto *left = new QWidget;
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new Wordmark(18), 0, Qt::AlignLeft);
    column->addWidget(new WelcomeTagline);
    auto *paragraph = new TextLabel(T::welcome, TypeStyle::body, ColorToken::muted);
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the layout ask the label for its height at the width it really gets. Without it,
    // wrapped text would be given the height of the size hint, whatever the number of lines.
    wrapping.setHeightForWidth(true);
    paragraph->setSizePolicy(wrapping);
    column->addWidget(paragraph);
    auto *privacy = new QHBoxLayout;
    privacy->setSpacing(8);
    privacy->addWidget(new SmallLock, 0, Qt::AlignVCenter);
    auto *line = new TextLabel(T::privacy, TypeStyle::smallMedium, ColorToken::ink);
    line->setSizePolicy(wrapping);
    privacy->addWidget(line, 1, Qt::AlignVCenter);
    column->addLayout(privacy);
    // Maximum keeps the column from growing taller than its size hint, so the spare height is left
    // outside it and the centred alignment below has an effect.
    QSizePolicy fill(QSizePolicy::Expanding, QSizePolicy::Maximum);
    fill.setHeightForWidth(true);
    left->setSizePolicy(fill);
    row->addWidget(left, 1, Qt::AlignVCenter);

    reel_->setAccessibleName(T::reelLabel);
    // The height follows from the fixed width and is worked out once; later ticks change only the
    // current word, not the card's size.
    reel_->setFixedSize(kReelWidth, reel_->heightForWidth(kReelWidth));
    auto *reelColumn = new QVBoxLayout;
    reelColumn->setContentsMargins(0, 0, 8, 0);
    reelColumn->addWidget(reel_);
    row->addLayout(reelColumn);

    scheduler.every(this, kTickMs, [this] { tick(); });
}

void WelcomeStep::tick()
{
    // Wraps at the end of the list: from 4 it goes to 5, 6, 7 and then 0. Eight words at 450 ms
    // make a round of 3.6 seconds.
    word_ = (word_ + 1) % int(T::reelWords.size());
    reel_->setContent(reelContent(word_));
    // Given again after the content, so the reel keeps one steady accessible name while its words
    // move.
    reel_->setAccessibleName(T::reelLabel);
}

} // namespace qs
