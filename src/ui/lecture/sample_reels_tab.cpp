/*
 * Builds and runs a row of columns, one per reel of a lecture, of which at most one plays a
 * simulated preview. Decisions and title edits go to the store; its lecturesChanged signal reaches
 * refresh() through the gate, and refresh() shows each column the lecture as it now stands. The
 * play state takes another path: it lives in the tab, is advanced by tick() and reaches the
 * playing column through show(). The presenter functions turn reel and preview into texts and card
 * content without touching a widget. A very short lecture gets a fixed page instead, with no row
 * and no ticker.
 */
#include "ui/lecture/sample_reels_tab.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "library/format.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/lecture/keep_discard_buttons.h"
#include "ui/lecture/reels_tab_parts.h"
#include "ui/views/short_class_state.h"
#include "ui/views/thumbnails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

ReelPreview ReelPreview::next(int wordCount, double duration) const
{
    // The word wraps round while the time stops at the duration: with 3 words, word 2 is followed
    // by word 0, and 9.9 s of a 10 s reel becomes 10, not 10.22. Taking at least 1 as the divisor
    // avoids a remainder by zero when there are no words.
    return {(word + 1) % std::max(wordCount, 1), std::min(elapsed + kTick, duration)};
}

namespace SampleReelsPresenter {

// Only exactly 1 takes the singular; 0 reads "0 reels picked from your class".
QString heading(int reels) { return QString::number(reels) + (reels == 1 ? SampleReelsTexts::pickedOne : SampleReelsTexts::picked); }

QString subtitle(int kept) { return SampleReelsTexts::subtitle + QString::number(kept) + SampleReelsTexts::kept; }

// The opening bracket is already part of exportHead, so only the closing one is added: 3 gives
// "Export kept reels (3)".
QString exportTitle(int kept) { return SampleReelsTexts::exportHead + QString::number(kept) + QStringLiteral(")"); }

QString exportedToast(int kept)
{
    return QStringLiteral("Exported ") + countNoun(kept, QStringLiteral("reel"), QStringLiteral("reels"))
         + QStringLiteral(" at 1080p");
}

ReelCard::Content card(const Reel &reel, const QStringList &words, std::optional<ReelPreview> playing)
{
    ReelCard::Content content;
    content.captionWords = words;
    // Whatever is neither kept nor discarded falls through to undecided.
    content.state = reel.decision == KeepDecision::kept        ? ReelKeepState::kept
                  : reel.decision == KeepDecision::discarded ? ReelKeepState::discarded
                                                               : ReelKeepState::undecided;
    // At rest the card shows the full length, the reel's own highlighted word and its title;
    // isPlaying keeps its default.
    if (!playing) {
        content.duration = Format::duration(reel.duration);
        content.currentWord = reel.highlightedWord;
        content.titleCard = reel.title;
        return content;
    }
    content.duration = Format::duration(playing->elapsed) + QStringLiteral(" / ") + Format::duration(reel.duration);
    content.currentWord = playing->word;
    // With ticks of 0.32 s the title stays through the sixth tick (1.92 s) and is gone at the
    // seventh (2.24 s). A reel of 2 s or less keeps it throughout.
    if (playing->elapsed <= ReelPreview::kTitleCardSeconds)
        content.titleCard = reel.title;
    content.isPlaying = true;
    return content;
}

double focus(const Reel &reel, std::optional<ReelPreview> playing)
{
    if (!playing)
        return reel.cropFocus;
    // Drifts by 0.004 for each second played: a crop focus of 0.5 stands at 0.54 after 10 s. The
    // cap applies only here; at rest the stored focus is returned as it is.
    return std::min(1.0, reel.cropFocus + 0.004 * playing->elapsed);
}

} // namespace SampleReelsPresenter

namespace {

constexpr int kColumnWidth = 216;
constexpr double kPlayingScale = 1.06;

bool usesDevanagari(const Lecture &lecture, const Reel &reel)
{
    // Both conditions must hold: a Hindi lecture whose reel has no Hindi captions, or an empty
    // entry for them, keeps the ordinary style.
    if (lecture.script != CaptionScript::hindi)
        return false;
    const auto found = reel.captions.find(CaptionScript::hindi);
    return found != reel.captions.end() && !found->second.isEmpty();
}

} // namespace

// Keeps the ids, not the lecture or reel passed in: those may be short-lived copies, while the
// handlers below run much later and name the reel to the store by id.
ReelColumn::ReelColumn(LectureStore &store, const Lecture &lecture, const Reel &reel, QWidget *parent)
    : QWidget(parent), store_(store), lecture_(lecture.id), reel_(reel.id)
{
    setFixedWidth(kColumnWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    frameHost_ = new QWidget;
    // The frame inside the host is in no layout, so the filter has to place it again whenever the
    // host is resized.
    frameHost_->installEventFilter(this);
    card_ = new ReelCard({}, frameHost_, this);
    card_->installEventFilter(this);
    card_->setCursor(Qt::PointingHandCursor);
    column->addWidget(card_);
    // A child of the card outside any layout; show() gives it its place each time it is called for
    // a playing reel.
    bar_ = new ThinProgressBar(0, Palette::accent(), 4, card_);
    bar_->hide();
    caption_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted, this);
    column->addWidget(caption_);
    title_ = new InkTextField(QString(), this);
    title_->setPlaceholderText(SampleReelsTexts::titlePlaceholder);
    title_->setAccessibleName(SampleReelsTexts::titlePlaceholder);
    // textEdited fires only for the user's typing, not for setText(), so the title that show()
    // puts in the field is not written back to the store.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString &text) { renameReel(store_, lecture_, reel_, text); });
    column->addWidget(title_);
    auto *decisions = new QHBoxLayout;
    decisions->setSpacing(8);
    keep_ = new DecisionButton(SampleReelsTexts::keep, Symbol::checkmark, false, DecisionButton::Tone::keep, this);
    discard_ = new DecisionButton(SampleReelsTexts::discard, Symbol::xmark, false, DecisionButton::Tone::discard, this);
    // A click sets the decision again; neither button returns a reel to undecided.
    connect(keep_, &QAbstractButton::clicked, this,
            [this] { decideReel(store_, lecture_, reel_, KeepDecision::kept); });
    connect(discard_, &QAbstractButton::clicked, this,
            [this] { decideReel(store_, lecture_, reel_, KeepDecision::discarded); });
    decisions->addWidget(keep_);
    decisions->addWidget(discard_);
    column->addLayout(decisions);
    // Comes last because show() uses the card, bar, caption, title field and both buttons.
    show(lecture, reel, std::nullopt);
}

void ReelColumn::setFrame(BoardTopic topic, double focus, bool scaled)
{
    const auto wanted = std::tuple(topic, focus, scaled);
    // The frame takes its topic and focus only when made, so any change means a new one. During
    // play the focus moves with the time, which rebuilds it on a tick; at rest an unchanged reel
    // keeps its frame.
    if (shownFrame_ == wanted)
        return;
    shownFrame_ = wanted;
    delete frame_;
    frame_ = new ReelFrame(topic, focus, frameHost_);
    // Reads the scale from shownFrame_, which therefore has to be stored before this call.
    placeFrame();
    // A child added to a parent that is already visible stays hidden until it is shown.
    frame_->show();
}

void ReelColumn::placeFrame()
{
    // The host can be resized before the first frame exists.
    if (!frame_ || !shownFrame_)
        return;
    // Scaled about the centre while playing; the card clips what goes past its face.
    const QSize host = frameHost_->size();
    const double scale = std::get<2>(*shownFrame_) ? kPlayingScale : 1.0;
    // A host 200 wide gives a playing frame 212 wide, placed at x = (200 - 212) / 2 = -6, so it
    // overhangs by 6 on each side.
    const QSize size(int(std::round(host.width() * scale)), int(std::round(host.height() * scale)));
    frame_->setGeometry((host.width() - size.width()) / 2, (host.height() - size.height()) / 2, size.width(),
                        size.height());
}

void ReelColumn::show(const Lecture &lecture, const Reel &reel, std::optional<ReelPreview> playing)
{
    const QStringList words = reel.captionWords(lecture.script);
    const ReelCard::Content content = SampleReelsPresenter::card(reel, words, playing);
    // Every refresh passes through here for each reel, so a card whose content is the same is left
    // alone.
    if (content != card_->content())
        card_->setContent(content);
    card_->setAccessibleDescription(playing ? SampleReelsTexts::pausesHint : SampleReelsTexts::playsHint);
    setFrame(reel.topic, SampleReelsPresenter::focus(reel, playing), playing.has_value());
    bar_->setVisible(playing.has_value());
    if (playing) {
        // A reel of zero length shows an empty bar instead of dividing by zero.
        bar_->setValue(reel.duration > 0 ? playing->elapsed / reel.duration : 0);
        const QRectF face = card_->faceRect();
        // Inset by 12 at both sides and at the bottom, and 4 high: a face 200 wide gives a bar 176
        // wide. Worked out again on each call, so it follows a card whose size has changed.
        bar_->setGeometry(int(face.left() + 12), int(face.bottom() - 12 - 4), int(face.width() - 24), 4);
        bar_->raise();
    }
    caption_->setText(words.join(u' '));
    const TypeStyle style = usesDevanagari(lecture, reel) ? TypeStyle::devanagari : TypeStyle::small;
    // A change of style swaps the label for a new one, so a pointer taken earlier from
    // captionLabel() is no longer valid afterwards.
    if (caption_->style() != style) {
        auto *replacement = new TextLabel(caption_->text(), style, ColorToken::muted, this);
        // The layout hands back the old label's item.
        delete layout()->replaceWidget(caption_, replacement);
        delete caption_;
        caption_ = replacement;
    }
    // The field keeps what is typed while it has focus: focus and cursor survive each publish.
    if (!title_->hasFocus() && title_->text() != reel.title) {
        title_->setText(reel.title);
        // Setting the text leaves the cursor at its end; moving it to the start shows the
        // beginning of a title wider than the field.
        title_->setCursorPosition(0);
    }
    keep_->setSelected(reel.decision == KeepDecision::kept);
    discard_->setSelected(reel.decision == KeepDecision::discarded);
}

bool ReelColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frameHost_ && event->type() == QEvent::Resize)
        placeFrame();
    if (watched == card_ && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The card keeps the mouse after a press, so a release may arrive from outside it; only a
        // left release within the card's shape counts as a click.
        if (mouse->button() == Qt::LeftButton && card_->hitShape().contains(mouse->position()))
            emit cardClicked();
        // The release goes no further to the card, whichever button it was and wherever it fell.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ReelsTab::ReelsTab(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), lectureID_(QUuid::fromString(lectureID))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    // Decided once, at construction. A lecture the store does not have takes the other branch,
    // where refresh() leaves the row empty until the lecture appears.
    if (lecture && lecture->isVeryShort()) {
        short_ = makeVeryShortReelsPage(lecture->duration);
        outer->addWidget(short_);
    } else {
        reels_ = new QWidget(this);
        auto *column = new QVBoxLayout(reels_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const ReelsListHead head = makeReelsListHead();
        QHBoxLayout *header = head.layout;
        heading_ = head.heading;
        subtitle_ = head.subtitle;
        findMore_ = new SecondaryButton(SampleReelsTexts::findMore, Symbol::wandAndStars, ControlSize::small,
                                        SecondaryButton::Tone::normal, reels_);
        connect(findMore_, &QAbstractButton::clicked, this,
                [this] { model_.show(SampleReelsTexts::lookingForMore, ToastKind::info); });
        header->addWidget(findMore_);
        // Starts with a count of 0; the refresh() at the end of the constructor puts in the real
        // one.
        export_ = new PrimaryButton(SampleReelsPresenter::exportTitle(0), Symbol::squareAndArrowUp, ControlSize::small,
                                    reels_);
        // A sample class writes nothing: the export only tells.
        connect(export_, &QAbstractButton::clicked, this, [this] {
            // Looked up at the click, so the toast counts the reels kept at that moment.
            if (const auto l = store_.lecture(lectureID_))
                model_.show(SampleReelsPresenter::exportedToast(int(l->keptReels().size())), ToastKind::success);
        });
        header->addWidget(export_);
        column->addLayout(header);
        const ReelsRow reelsRow = makeReelsRow();
        row_ = reelsRow.row;
        column->addWidget(reelsRow.scroll, 1);
        column->addSpacing(24);
        outer->addWidget(reels_);
        // One ticker for the tab; only the playing column moves.
        scheduler.every(this, ReelPreview::kTickMs, [this] { tick(); });
    }
    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    // Fills the tab at once instead of waiting for the store's next change.
    refresh();
}

void ReelsTab::togglePlay(const QUuid &reel)
{
    // The playing reel stops, and any other takes over from the one playing. The preview is reset
    // in both cases, so a reel starts from its first word and does not resume.
    playing_ = playing_ == reel ? std::nullopt : std::optional(reel);
    preview_ = {};
    refresh();
}

void ReelsTab::tick()
{
    // The ticker runs for the whole life of the tab, so most of the time there may be nothing to
    // advance.
    if (!playing_)
        return;
    const auto lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    for (const Reel &reel : lecture->reels)
        if (reel.id == *playing_) {
            // Word count and duration come from the lecture as it is now, so a changed script or
            // caption takes effect at the next tick.
            preview_ = preview_.next(int(reel.captionWords(lecture->script).size()), reel.duration);
            if (ReelColumn *column = columns_.value(reel.id))
                column->show(*lecture, reel, preview_);
        }
}

void ReelsTab::refresh()
{
    // The very short page has no heading, buttons or row to update.
    if (!reels_)
        return;
    const auto lecture = store_.lecture(lectureID_);
    // Without a lecture the tab keeps what it last showed.
    if (!lecture)
        return;
    const int kept = int(lecture->keptReels().size());
    heading_->setText(SampleReelsPresenter::heading(int(lecture->reels.size())));
    subtitle_->setText(SampleReelsPresenter::subtitle(kept));
    export_->setTitle(SampleReelsPresenter::exportTitle(kept));
    export_->setEnabled(kept > 0);
    QSet<QUuid> present;
    for (int i = 0; i < lecture->reels.size(); ++i) {
        const Reel &reel = lecture->reels.at(i);
        present.insert(reel.id);
        // Columns are found again by reel id and reused, which is what lets a title field keep its
        // focus and cursor across refreshes.
        ReelColumn *column = columns_.value(reel.id);
        if (!column) {
            column = new ReelColumn(store_, *lecture, reel, row_->parentWidget());
            // The handler needs its own copy: reel refers into the local lecture, which is gone
            // once this method returns.
            const QUuid id = reel.id;
            connect(column, &ReelColumn::cardClicked, this, [this, id] { togglePlay(id); });
            columns_.insert(reel.id, column);
        }
        // A new column has index -1 and is inserted; one in the wrong place is moved. If A, B
        // becomes B, A, then B moves to 0 and A is already right at 1.
        if (row_->indexOf(column) != i)
            row_->insertWidget(i, column);
        column->show(*lecture, reel, playing_ == reel.id ? std::optional(preview_) : std::nullopt);
    }
    // Deleting a widget also takes it out of the layout. erase() returns the next entry, so the
    // loop steps forward itself only when nothing was removed.
    for (auto it = columns_.begin(); it != columns_.end();) {
        if (!present.contains(it.key())) {
            delete it.value();
            it = columns_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace qs
