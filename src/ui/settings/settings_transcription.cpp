/*
 * Draws the speech-model cards and keeps them in step with the model choice. The pane builds one
 * card for each state from the presenter; a click only writes the choice to AppModel, and the
 * model's change signal leads back to refresh(), which hands each card its new state. A card thus
 * never selects itself. Size and painting are worked out separately from the same constants and
 * fonts, so a change to the layout in paintEvent() has to be made in sizeHint() too.
 */
#include "ui/settings/settings_transcription.h"

#include "app/app_model.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/chip.h"
#include "ui/kit/text_label.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_group.h"
#include "ui/settings/settings_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

using T = TranscriptionAboutTexts;
namespace P = SettingsPresenter;

namespace {

constexpr double kPadding = 16;
constexpr double kSpacing = 12;
constexpr double kLineSpacing = 6;
constexpr double kSymbolPoints = 16;
constexpr double kLabelGap = 6;

// Shared by measuring and painting, so the room reserved for the chip matches what is drawn.
Chip::Content recommendedChip()
{
    Chip::Content chip;
    chip.text = T::recommended;
    chip.tone = Chip::Tone::highlight;
    return chip;
}

} // namespace

ModelCard::ModelCard(P::ModelCardState state, QWidget *parent) : QAbstractButton(parent), state_(std::move(state))
{
    setAccessibleRole(this, AccessibleRole::selectableButton);
    // Checkable lets the button report its selection, but nextCheckState() is empty, so a click
    // does not toggle it. The checked flag follows state_ only.
    setCheckable(true);
    setChecked(state_.selected);
    setAccessibleName(state_.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelCard::setState(const P::ModelCardState &state)
{
    // An unchanged state costs no repaint. A changed one needs update() but no new layout, because
    // the height does not depend on the state.
    if (state == state_)
        return;
    state_ = state;
    setChecked(state_.selected);
    setAccessibleName(state_.title);
    update();
}

QSize ModelCard::sizeHint() const
{
    const double scale = typeScale(this);
    // The chip counts towards the top row even on a card that is not recommended, so all cards get
    // the same height and their titles line up.
    const double top = std::max(symbolSide(kSymbolPoints), Chip::measure(recommendedChip(), scale).height());
    const double title = QFontMetricsF(textStyle(TypeStyle::h3, scale)).height();
    const double line = std::max(QFontMetricsF(textStyle(TypeStyle::small, scale)).height(), symbolSide(13));
    // Three label lines have two gaps between them. The fixed parts add up to 16 + 12 + 12 + 12 +
    // 16 = 68; with a top row of 24, a title of 28 and lines of 18 the card is 68 + 24 + 28 + 54 =
    // 174 high.
    const double height = kPadding + top + kSpacing + title + kSpacing + 3 * line + 2 * kLineSpacing + kPadding;
    return QSize(240, int(std::ceil(height)));
}

QSize ModelCard::minimumSizeHint() const { return QSize(160, sizeHint().height()); }

bool ModelCard::hitButton(const QPoint &pos) const
{
    // Clicks in the corners outside the rounded outline do not count.
    return roundedRectPath(QRectF(rect()), metrics::Radius::card).contains(QPointF(pos));
}

void ModelCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = typeScale(this);
    const QRectF frame(rect());
    const bool selected = state_.selected;
    paintInkBordered(painter, frame, Palette::surface(), metrics::Radius::card, selected ? 3 : 2,
                     selected ? Palette::accent() : Palette::ink());

    // The inset is the same for both border widths, so selecting a card does not shift its
    // content.
    const QRectF inner = frame.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QSizeF chip = Chip::measure(recommendedChip(), scale);
    const double symbol = symbolSide(kSymbolPoints);
    const double top = std::max(symbol, chip.height());
    double y = inner.top();
    paintSymbol(painter, state_.selectionSymbol(), SymbolWeight::medium,
                QRectF(inner.left(), y + (top - symbol) / 2, symbol, symbol),
                selected ? Palette::accent() : Palette::ink());
    if (state_.recommended)
        Chip::paint(painter, recommendedChip(), QPointF(inner.right() - chip.width(), y + (top - chip.height()) / 2),
                    scale);
    y += top + kSpacing;

    const QFont title = textStyle(TypeStyle::h3, scale);
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(Palette::ink());
    // Drawing at a point places the baseline there, so the ascent is added to get from the top of
    // the row to the baseline.
    painter.drawText(QPointF(inner.left(), y + titleMetrics.ascent()),
                     titleMetrics.elidedText(state_.title, Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + kSpacing;

    const QFont small = textStyle(TypeStyle::small, scale);
    const QFontMetricsF smallMetrics(small);
    const double iconSide = symbolSide(13);
    const double line = std::max(smallMetrics.height(), iconSide);
    const std::pair<Symbol, QString> labels[] = {{Symbol::hare, state_.speed},
                                                 {Symbol::target, state_.accuracy},
                                                 {state_.downloadSymbol(), state_.downloadLine()}};
    painter.setFont(small);
    for (const auto &[icon, text] : labels) {
        paintSymbol(painter, icon, SymbolWeight::regular, QRectF(inner.left(), y + (line - iconSide) / 2, iconSide, iconSide),
                    Palette::muted());
        painter.setPen(Palette::muted());
        const double left = inner.left() + iconSide + kLabelGap;
        painter.drawText(QPointF(left, y + (line - smallMetrics.height()) / 2 + smallMetrics.ascent()),
                         smallMetrics.elidedText(text, Qt::ElideRight, inner.right() - left));
        y += line + kLineSpacing;
    }
}

TranscriptionSettings::TranscriptionSettings(AppModel &model, QWidget *parent) : QWidget(parent), model_(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TextLabel(T::whisperModel, TypeStyle::h3, ColorToken::ink));
    column->addSpacing(4);
    column->addWidget(new TextLabel(T::whisperIntro, TypeStyle::small, ColorToken::muted));
    column->addSpacing(16);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    // The connection ends with this pane, its context object; the guarded pointer covers the other
    // case, a model destroyed before the pane.
    QPointer<AppModel> owner(&model);
    for (const P::ModelCardState &state : P::modelCards(model.whisperModel(), model.transcriber())) {
        auto *card = new ModelCard(state);
        // Copied because the lambda outlives the loop's state. The choice then stays with this
        // card for good.
        const WhisperModel choice = state.model;
        connect(card, &QAbstractButton::clicked, this, [owner, choice] {
            if (owner)
                owner->setWhisperModel(choice);
        });
        cards->addWidget(card, 1, Qt::AlignTop);
        cards_.push_back(card);
    }
    column->addLayout(cards);
    column->addSpacing(24);
    column->addWidget(new PrivacyNote(T::transcriptionPrivacy));
    column->addStretch(1);
    // Downloads finish inside jobs: whether a model is there is asked again then.
    SettingsControls::watch(this, model, {&AppModel::whisperModelChanged, &AppModel::jobsChanged}, [this] { refresh(); });
    refresh();
}

void TranscriptionSettings::refresh()
{
    const std::vector<P::ModelCardState> states = P::modelCards(model_.whisperModel(), model_.transcriber());
    if (!presented_.update(states))
        return;
    // Cards are matched by position, and each click keeps the choice it was built with, so the
    // presenter has to return the models in a constant order. Checking both sizes keeps a list of
    // another length from running past the end.
    for (size_t i = 0; i < states.size() && i < cards_.size(); ++i)
        cards_[i]->setState(states[i]);
}

} // namespace qs
