/*
 * Shows a recorded class's reels and lets the user preview, rename, keep, discard, delete, export
 * or ask for more of them. Changes in the store or model lead to refresh(), which reads the
 * lecture and its job, has reelsTabState() pick one of four pages without touching widgets, then
 * writes the result into long-lived widgets. Edits go the other way: a column writes to the store
 * and the tab calls the model. One Playback and at most one ReelPlayerCard serve all columns;
 * playing_ names the reel that holds the card, and the card must be deleted before the Playback it
 * shows.
 */
#include "ui/lecture/recorded_reels_tab.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "library/format.h"
#include "library/lecture_store.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/keep_discard_buttons.h"
#include "ui/lecture/movie_player_view.h"
#include "ui/lecture/processing_view.h"
#include "ui/lecture/reels_tab_parts.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/renderer_item_builder.h"
#include "ui/views/short_class_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qs {

namespace {

// Width and height give the upright 9:16 card (216 / 384 = 0.5625). ReelPlayerCard::sizeHint()
// repeats both numbers as literals, so change them together.
constexpr int kColumnWidth = 216;
constexpr int kCardHeight = 384;
constexpr double kCardRadius = 18;
// Fixed width of the centred block on the progress and empty pages.
constexpr int kStateWidth = 420;

// No job counts as not failed, so a caller that wants a live job has to test job as well.
bool hasFailed(const std::optional<TranscriptionJob> &job)
{
    return job && job->state.which == TranscriptionJob::State::Case::failed;
}

// Strips only spaces and tabs; a line break stays and makes the text count as non-empty. For " \t"
// the first loop runs from up to 2, the second stops at once because to equals from, and the
// result is empty.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t'))
        ++from;
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// Used for both the border and the player's mask, so the two follow the same corner radius.
QPainterPath cardShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kCardRadius, kCardRadius);
    return path;
}

// The ink border of the playing card, drawn inside its shape.
class CardBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::ink(), 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 px pen is centred on its path, so the 1 px inset keeps the whole stroke inside the
        // widget; without it the outer half would be cut off.
        painter.drawPath(cardShape(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
};

} // namespace

namespace RecordedReelsPresenter {

// Takes the label from the notes presenter and replaces it only while the running stage is the
// cutting of reels, so other stages read the same on both tabs. fraction may be null; otherwise it
// is always written, and set to nullopt when the stage has no measure, which also leaves the
// percentage off the label.
QString progressLabel(const TranscriptionJob &job, const RecordingPhase &phase, std::optional<double> *fraction)
{
    RecordedNotesPresenter::Progress p = RecordedNotesPresenter::progress(job, phase);
    if (job.state.which == TranscriptionJob::State::Case::running
        && job.state.stage.kind == TranscriptionStage::Kind::cuttingReels)
        p = {RecordedReelsTexts::cuttingReels, job.state.stage.fraction};
    if (fraction)
        *fraction = p.fraction;
    if (!p.fraction)
        return p.label;
    return p.label + QStringLiteral(": ") + QString::number(truncatedPercent(*p.fraction)) + QStringLiteral("%");
}

double previewProgress(double editTime, double duration)
{
    // A 20 s reel at 5 s gives 0.25. At 1 s or less the time itself is the value, which also
    // avoids dividing by zero: a 0.8 s reel at 0.5 s gives 0.5.
    const double value = duration > 1 ? editTime / duration : editTime;
    // NaN and infinity become 0, so the bar never gets a value it can't draw.
    return std::isfinite(value) ? std::min(value, 1.0) : 0;
}

ReelCard::Content card(const Reel &reel)
{
    ReelCard::Content content;
    content.duration = Format::duration(reel.duration);
    content.currentWord = 1;
    // Trimming only decides whether there is a title card; the card itself gets the title as
    // typed, outer spaces included.
    const QString title = trimmedSpacesAndTabs(reel.title);
    if (!title.isEmpty())
        content.titleCard = reel.title;
    content.state = reel.decision == KeepDecision::kept        ? ReelKeepState::kept
                  : reel.decision == KeepDecision::discarded ? ReelKeepState::discarded
                                                               : ReelKeepState::undecided;
    return content;
}

QString cardLabel(const Reel &reel)
{
    return RecordedReelsTexts::cardLabelHead + reel.title + QStringLiteral(", ") + Format::duration(reel.duration);
}

} // namespace RecordedReelsPresenter

// The order of the tests is the priority: a very short class wins over everything, existing reels
// win over a job, and a live job wins over the empty page. A failed job never gives the progress
// page; its message goes to the list's status line or to the empty page.
ReelsTabState reelsTabState(const Lecture &lecture, const std::optional<TranscriptionJob> &job,
                            const RecordingPhase &phase, bool exportRunning)
{
    using Mode = ReelsTabState::Mode;
    ReelsTabState s;
    s.clearsFailedJob = hasFailed(job);
    if (lecture.isVeryShort()) {
        s.mode = Mode::veryShort;
        return s;
    }
    if (!lecture.reels.isEmpty()) {
        s.mode = Mode::list;
        const int count = int(lecture.reels.size());
        const int kept = int(lecture.keptReels().size());
        // With three reels, one of them kept, the heading reads "3 reels picked from your class"
        // and the export title "Export kept reels (1)".
        s.heading = QString::number(count) + (count == 1 ? RecordedReelsTexts::reel : RecordedReelsTexts::reels)
                  + RecordedReelsTexts::picked;
        s.subtitle = RecordedReelsTexts::subtitleHead + spokenName(lecture.script)
                   + RecordedReelsTexts::subtitleSeparator + QString::number(kept) + RecordedReelsTexts::kept;
        // With reels on show, a live job of any kind appears only as this line and blocks Find
        // more reels; a failed one shows its message and leaves the button enabled for another
        // try.
        if (job)
            s.status = hasFailed(job) ? job->state.message : RecordedReelsTexts::lookingForMore;
        s.findMoreEnabled = !job || hasFailed(job);
        s.exportTitle = RecordedReelsTexts::exportHead + QString::number(kept) + QStringLiteral(")");
        // The export flag covers every class, so an export of another class disables this button
        // too.
        s.exportEnabled = kept > 0 && !exportRunning;
        return s;
    }
    if (job && !hasFailed(job)) {
        s.mode = Mode::progress;
        s.progressLabel = RecordedReelsPresenter::progressLabel(*job, phase, &s.fraction);
        return s;
    }
    s.mode = Mode::empty;
    if (hasFailed(job)) {
        s.emptyTitle = RecordedReelsTexts::failedTitle;
        s.emptyMessage = job->state.message;
    } else {
        s.emptyTitle = RecordedReelsTexts::noReelsTitle;
        s.emptyMessage = RecordedReelsTexts::noReelsMessage;
    }
    return s;
}

ReelStill::ReelStill(std::optional<QString> url, QWidget *parent) : QWidget(parent), url_(std::move(url)) {}

void ReelStill::setUrl(std::optional<QString> url)
{
    if (url == url_)
        return;
    url_ = std::move(url);
    update();
}

void ReelStill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QImage image;
    if (url_) {
        QImageReader reader(*url_);
        // Applies the orientation stored in the file; without it, a picture saved with a rotation
        // tag would be drawn on its side.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    // No path, a missing file and an unreadable picture all end here. The return also protects the
    // divisions by the image's width and height below.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        painter.fillRect(rect(), Palette::line());
        return;
    }
    // Aspect fill: the larger scale, centred, clipped to the bounds.
    const double scale = std::max(double(width()) / image.width(), double(height()) / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    // In a 216 x 384 widget a 1080 x 1080 image has scales 0.2 and 0.356; the larger makes it 384
    // x 384, and x becomes (216 - 384) / 2 = -84, so 84 px are cut off on each side.
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.drawImage(target, image);
}

ReelPlayerCard::ReelPlayerCard(Playback &playback, ItemPlayer *picture, QWidget *parent)
    : QWidget(parent),
      player_(new MoviePlayerView(playback, picture, MoviePlayerView::Controls::none, this)),
      border_(new CardBorder(this)),
      bar_(new ThinProgressBar(0, Palette::accent(), 4, this))
{
    setFixedSize(kColumnWidth, kCardHeight);
    setCursor(Qt::PointingHandCursor);
    // The border covers the whole card, so without this it would take every click meant for what
    // lies under it. The same goes for the bar.
    border_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(RecordedReelsTexts::pausesHint);
}

void ReelPlayerCard::setProgress(double value) { bar_->setValue(value); }

void ReelPlayerCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    player_->setGeometry(rect());
    // A child widget isn't clipped by a rounded shape its parent draws, so the corners are cut
    // with a mask. A mask has hard pixel edges; the antialiased border drawn over it softens them.
    player_->setMask(QRegion(cardShape(QRectF(rect())).toFillPolygon().toPolygon()));
    border_->setGeometry(rect());
    // The bar keeps 12 px from the sides and the bottom: on the 216 x 384 card it sits at x 12, y
    // 368 and is 192 wide.
    bar_->setGeometry(12, height() - 12 - 4, width() - 24, 4);
    // Stacking from the bottom up is player, border, bar; the order of these two calls keeps the
    // bar on top.
    border_->raise();
    bar_->raise();
}

void ReelPlayerCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the card and released outside doesn't count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

RecordedReelColumn::RecordedReelColumn(LectureStore &store, const QUuid &lecture, const QUuid &reel, QWidget *parent)
    : QWidget(parent), store_(store), lecture_(lecture), reel_(reel)
{
    setFixedWidth(kColumnWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    cardBox_ = new QWidget;
    // The fixed size keeps the caption and buttons below in place while the still and the player
    // swap.
    cardBox_->setFixedSize(kColumnWidth, kCardHeight);
    auto *cardLayout = new QVBoxLayout(cardBox_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    still_ = new ReelStill(std::nullopt);
    card_ = new ReelCard({}, still_);
    // The card's clicks are caught in eventFilter(), which turns them into cardClicked.
    card_->installEventFilter(this);
    card_->setCursor(Qt::PointingHandCursor);
    cardLayout->addWidget(card_);
    column->addWidget(cardBox_);

    caption_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    column->addWidget(caption_);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    title_ = new InkTextField;
    title_->setPlaceholderText(RecordedReelsTexts::titlePlaceholder);
    title_->setAccessibleName(RecordedReelsTexts::titlePlaceholder);
    // textEdited fires only for the user's typing, not for setText(), so show() can fill the field
    // without writing the title back to the store.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString &text) { renameReel(store_, lecture_, reel_, text); });
    delete_ = new IconButton(Symbol::trash, RecordedReelsTexts::deleteHead, true, 30);
    delete_->setToolTip(RecordedReelsTexts::deleteHelp);
    connect(delete_, &QAbstractButton::clicked, this, &RecordedReelColumn::deleteClicked);
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    titleRow->addWidget(delete_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    auto *decisions = new QHBoxLayout;
    decisions->setSpacing(8);
    keep_ = new DecisionButton(RecordedReelsTexts::keep, Symbol::checkmark, false, DecisionButton::Tone::keep);
    discard_ = new DecisionButton(RecordedReelsTexts::discard, Symbol::xmark, false, DecisionButton::Tone::discard);
    // A selected button sets its decision again; nothing returns a reel to undecided.
    connect(keep_, &QAbstractButton::clicked, this,
            [this] { decideReel(store_, lecture_, reel_, KeepDecision::kept); });
    connect(discard_, &QAbstractButton::clicked, this,
            [this] { decideReel(store_, lecture_, reel_, KeepDecision::discarded); });
    decisions->addWidget(keep_);
    decisions->addWidget(discard_);
    column->addLayout(decisions);
    column->addStretch(1);
}

// Brings the column in line with the reel; player is the tab's shared card when this reel is
// playing, else null. It can run on every publish, so it touches the costly or fragile parts only
// when they differ.
void RecordedReelColumn::show(const Lecture &lecture, const Reel &reel, ReelPlayerCard *player)
{
    QLayout *box = cardBox_->layout();
    if (player) {
        if (player->parentWidget() != cardBox_) {
            // Adding the card to this layout also takes it out of the column that had it before. A
            // change of parent hides a widget, hence the explicit show().
            box->addWidget(player);
            player->show();
        }
        card_->hide();
    } else {
        card_->show();
    }
    const ReelCard::Content content = RecordedReelsPresenter::card(reel);
    if (content != card_->content())
        card_->setContent(content);
    still_->setUrl(reel.picture);
    const QString label = RecordedReelsPresenter::cardLabel(reel);
    card_->setAccessibleName(label);
    card_->setAccessibleDescription(player ? RecordedReelsTexts::pausesHint : RecordedReelsTexts::playsHint);
    if (player)
        player->setAccessibleName(label);

    const TypeStyle style = lecture.script == CaptionScript::hindi ? TypeStyle::devanagari : TypeStyle::small;
    // The label gets its style when it is built, so another script needs a new label.
    // captionStyle_ starts empty, so the first call always replaces the constructor's label and
    // sets the fixed height.
    if (captionStyle_ != style) {
        captionStyle_ = style;
        auto *replacement = new TextLabel(caption_->text(), style, ColorToken::muted);
        // replaceWidget() hands back the old layout item, which the caller must delete; the old
        // label is a separate object and is deleted on the next line.
        delete layout()->replaceWidget(caption_, replacement);
        delete caption_;
        caption_ = replacement;
        // Two lines, always: the columns line up whatever the caption's length.
        const QFontMetrics metrics(caption_->font());
        caption_->setFixedHeight(metrics.lineSpacing() * 2);
    }
    caption_->setText(reel.captionWords(lecture.script).join(u' '));

    // The field keeps what is typed while it has focus: focus and cursor survive each publish.
    if (!title_->hasFocus() && title_->text() != reel.title) {
        title_->setText(reel.title);
        // A long title shows from its start.
        title_->setCursorPosition(0);
    }
    const QString deleteName = RecordedReelsTexts::deleteHead + reel.title;
    delete_->setAccessibleName(deleteName);
    keep_->setSelected(reel.decision == KeepDecision::kept);
    discard_->setSelected(reel.decision == KeepDecision::discarded);
}

bool RecordedReelColumn::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left release inside the card's own shape counts, so the area outside its outline does
    // nothing. Every release is swallowed, even one that emits nothing, so the card itself never
    // sees it.
    if (watched == card_ && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && card_->hitShape().contains(mouse->position()))
            emit cardClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

RecordedReelsTab::RecordedReelsTab(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                                   QWidget *parent)
    : RecordedReelsTab(model, store, scheduler, std::move(lectureID), Seams{}, parent)
{
}

RecordedReelsTab::RecordedReelsTab(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                                   Seams seams, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), lectureID_(QUuid::fromString(lectureID)),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    std::unique_ptr<PlaybackPlayer> player;
    if (seams.makePlayer) {
        player = seams.makePlayer();
    } else {
        auto items = std::make_unique<ItemPlayer>();
        // picture_ is a plain pointer to a player that playback_ comes to own, taken before the
        // move. With a player from the seams it stays null.
        picture_ = items.get();
        player = std::move(items);
    }
    std::unique_ptr<PlaybackItemBuilder> builder =
        seams.makeBuilder ? seams.makeBuilder() : std::make_unique<RendererItemBuilder>();
    playback_ = std::make_unique<Playback>(scheduler, std::move(player), std::move(builder));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    list_ = buildList();
    progress_ = buildProgress();
    empty_ = buildEmpty();
    outer->addWidget(list_);
    outer->addWidget(progress_);
    outer->addWidget(empty_);
    // All pages start hidden; the refresh() at the end of the constructor shows the one that fits.
    list_->hide();
    progress_->hide();
    empty_->hide();

    // The duration is looked up in the store at each tick, so no copy of the reel has to be kept
    // current. Ticks that arrive with no card or no playing reel are dropped.
    connect(playback_.get(), &Playback::editTimeChanged, this, [this](double t) {
        if (!playerCard_ || !playing_)
            return;
        if (const auto lecture = store_.lecture(lectureID_))
            for (const Reel &reel : lecture->reels)
                if (reel.id == *playing_)
                    playerCard_->setProgress(RecordedReelsPresenter::previewProgress(t, reel.duration));
    });
    // The tab's state is worked out from the lecture, the jobs, the phase and the export job;
    // these four signals cover them. A new input to reelsTabState() needs its own watch here.
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::jobsChanged);
    gate_->watch(&model_, &AppModel::phaseChanged);
    gate_->watch(&model_, &AppModel::exportJobChanged);
    refresh();
}

// Child widgets are normally deleted in QWidget's destructor, after members such as playback_ are
// gone. The card is deleted by hand so that it never outlives its Playback, and cleared before
// stop() so that a late tick finds no card.
RecordedReelsTab::~RecordedReelsTab()
{
    // The player card shows the playback; it goes first.
    delete playerCard_;
    playerCard_ = nullptr;
    playback_->stop();
}

void RecordedReelsTab::buildShort(double duration)
{
    // Built on first need and kept; the duration it shows is the one at that moment. The cast
    // relies on the constructor having installed a QVBoxLayout.
    short_ = makeVeryShortReelsPage(duration);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, short_, 1);
}

QWidget *RecordedReelsTab::buildList()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ReelsListHead head = makeReelsListHead();
    QHBoxLayout *header = head.layout;
    heading_ = head.heading;
    subtitle_ = head.subtitle;
    findMore_ = new SecondaryButton(RecordedReelsTexts::findMore, Symbol::wandAndStars, ControlSize::small);
    connect(findMore_, &QAbstractButton::clicked, this, &RecordedReelsTab::askForReels);
    header->addWidget(findMore_, 0, Qt::AlignVCenter);
    export_ = new PrimaryButton(RecordedReelsTexts::exportHead, Symbol::squareAndArrowUp, ControlSize::small);
    connect(export_, &QAbstractButton::clicked, this, [this] {
        // Reads the lecture at the click, so the export uses the decisions as they are then and
        // not as they were when the page was built.
        if (const auto lecture = store_.lecture(lectureID_))
            model_.exportKeptReels(*lecture);
    });
    header->addWidget(export_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *statusBox = new QHBoxLayout;
    statusBox->setContentsMargins(32, 8, 32, 0);
    status_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    statusBox->addWidget(status_);
    column->addLayout(statusBox);

    const ReelsRow reels = makeReelsRow();
    row_ = reels.row;
    column->addWidget(reels.scroll, 1);
    return page;
}

QWidget *RecordedReelsTab::buildProgress()
{
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    auto *box = new QWidget;
    box->setMaximumWidth(kStateWidth);
    box->setMinimumWidth(kStateWidth);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    progressLabel_ = new TextLabel(QString(), TypeStyle::bodySemibold, ColorToken::ink);
    progressBar_ = new ThinProgressBar(0, Palette::accent(), 6);
    cancel_ = new SecondaryButton(RecordedReelsTexts::cancel, std::nullopt, ControlSize::small);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_.cancelTranscription(lectureID_); });
    column->addWidget(progressLabel_);
    column->addWidget(progressBar_);
    column->addWidget(cancel_, 0, Qt::AlignLeft);
    outer->addWidget(box, 0, Qt::AlignCenter);
    return page;
}

QWidget *RecordedReelsTab::buildEmpty()
{
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    auto *box = new QWidget;
    box->setMaximumWidth(kStateWidth);
    box->setMinimumWidth(kStateWidth);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    emptyTitle_ = new TextLabel(QString(), TypeStyle::h3, ColorToken::ink);
    emptyMessage_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted);
    cutReels_ = new PrimaryButton(RecordedReelsTexts::cutReels, Symbol::wandAndStars, ControlSize::regular);
    connect(cutReels_, &QAbstractButton::clicked, this, &RecordedReelsTab::askForReels);
    column->addWidget(emptyTitle_);
    column->addWidget(emptyMessage_);
    column->addWidget(cutReels_, 0, Qt::AlignLeft);
    outer->addWidget(box, 0, Qt::AlignCenter);
    return page;
}

// Returns a copy, so the result stays valid when the model changes its jobs, as in askForReels().
std::optional<TranscriptionJob> RecordedReelsTab::job() const
{
    const auto it = model_.jobs().find(lectureID_);
    if (it == model_.jobs().end())
        return std::nullopt;
    return it->second;
}

void RecordedReelsTab::refresh()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    // A lecture that is gone from the store leaves the tab as it last was.
    if (!lecture)
        return;
    // The reels' captions are part of their render plans.
    if (script_ && *script_ != lecture->script)
        stopPreview();
    script_ = lecture->script;
    if (playing_) {
        // The playing reel may have been deleted elsewhere. The preview has to stop before
        // refreshColumns(), which deletes that reel's column and with it any player card inside.
        const bool present = std::any_of(lecture->reels.begin(), lecture->reels.end(),
                                         [this](const Reel &r) { return r.id == *playing_; });
        if (!present)
            stopPreview();
    }

    const ReelsTabState s = reelsTabState(*lecture, job(), model_.phase(), model_.exportJob().has_value());
    using Mode = ReelsTabState::Mode;
    if (s.mode == Mode::veryShort && !short_)
        buildShort(lecture->duration);
    if (short_)
        short_->setVisible(s.mode == Mode::veryShort);
    list_->setVisible(s.mode == Mode::list);
    progress_->setVisible(s.mode == Mode::progress);
    empty_->setVisible(s.mode == Mode::empty);
    // Columns follow every publish (titles typed, decisions), in place.
    if (s.mode == Mode::list)
        refreshColumns(*lecture);
    if (!presented_.update(s))
        return;
    switch (s.mode) {
    case Mode::veryShort: break;
    case Mode::list:
        heading_->setText(s.heading);
        subtitle_->setText(s.subtitle);
        status_->setVisible(s.status.has_value());
        status_->setText(s.status.value_or(QString()));
        findMore_->setEnabled(s.findMoreEnabled);
        export_->setTitle(s.exportTitle);
        export_->setEnabled(s.exportEnabled);
        break;
    case Mode::progress:
        progressLabel_->setText(s.progressLabel);
        progressBar_->setVisible(s.fraction.has_value());
        progressBar_->setValue(s.fraction.value_or(0));
        break;
    case Mode::empty:
        emptyTitle_->setText(s.emptyTitle);
        emptyMessage_->setText(s.emptyMessage);
        break;
    }
}

// Reuses columns by reel ID, so a field being typed in keeps its focus. After step i, positions 0
// to i hold the first i + 1 reels in the lecture's order.
void RecordedReelsTab::refreshColumns(const Lecture &lecture)
{
    QSet<QUuid> present;
    for (int i = 0; i < lecture.reels.size(); ++i) {
        const Reel &reel = lecture.reels.at(i);
        present.insert(reel.id);
        RecordedReelColumn *column = columns_.value(reel.id);
        if (!column) {
            column = new RecordedReelColumn(store_, lectureID_, reel.id, row_->parentWidget());
            // The lambdas outlive this lecture snapshot, so they hold a copy of the ID and not the
            // reel reference.
            const QUuid id = reel.id;
            connect(column, &RecordedReelColumn::cardClicked, this, [this, id] { togglePreview(id); });
            connect(column, &RecordedReelColumn::deleteClicked, this, [this, id] { deleteReel(id); });
            columns_.insert(reel.id, column);
        }
        // A new column has index -1 and is inserted; one out of place is moved. If B goes from A,
        // B, C, then C moves to position 1, which gives A, C, B, and the loop below deletes B.
        if (row_->indexOf(column) != i)
            row_->insertWidget(i, column);
        column->show(lecture, reel, playing_ == reel.id ? playerCard_ : nullptr);
    }
    for (auto it = columns_.begin(); it != columns_.end();) {
        if (!present.contains(it.key())) {
            delete it.value();
            // erase() returns the next entry, so the iterator moves on only in the other branch.
            it = columns_.erase(it);
        } else {
            ++it;
        }
    }
}

// Clears playing_ and the card before stopping the playback, so ticks sent meanwhile are ignored.
// It leaves the columns alone: a still comes back when refresh() next shows its column without a
// player.
void RecordedReelsTab::stopPreview()
{
    playing_.reset();
    delete playerCard_;
    playerCard_ = nullptr;
    playback_->stop();
}

void RecordedReelsTab::togglePreview(const QUuid &id)
{
    if (playing_ == id) {
        // On a click on the player card, id refers to the value inside playing_, which
        // stopPreview() clears; id must not be read after this call.
        stopPreview();
        refresh();
        return;
    }
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    const auto reel = std::find_if(lecture->reels.begin(), lecture->reels.end(),
                                   [&id](const Reel &r) { return r.id == id; });
    if (reel == lecture->reels.end())
        return;
    // The material and the plan are fetched before anything changes, so if either is missing, a
    // preview that is already running goes on.
    const std::optional<ClassMaterial> material = model_.material(*lecture);
    if (!material)
        return;
    const std::optional<RenderPlan> plan = model_.reelPlan(*reel, *lecture, *material);
    if (!plan)
        return;
    playing_ = id;
    // Switching from one reel to another keeps the same card; refresh() below moves it into the
    // new reel's column. A new card has no parent until then.
    if (!playerCard_) {
        playerCard_ = new ReelPlayerCard(*playback_, picture_);
        connect(playerCard_, &ReelPlayerCard::clicked, this, [this] {
            if (playing_)
                togglePreview(*playing_);
        });
    }
    // Clears the position left by the reel that played before.
    playerCard_->setProgress(0);
    playback_->show(material->movie, *plan, true);
    refresh();
}

void RecordedReelsTab::deleteReel(const QUuid &reel)
{
    if (playing_ == reel)
        stopPreview();
    // Only files the request with the model; the column goes in a later refresh, once the store no
    // longer lists the reel.
    model_.setPendingDelete(DeleteRequest::ofReel(reel, lectureID_));
}

void RecordedReelsTab::askForReels()
{
    // A failed job still sits under this lecture's ID, so it is cleared before the new request. A
    // waiting or running job is not cancelled here.
    if (hasFailed(job()))
        model_.cancelTranscription(lectureID_);
    model_.requestReels(lectureID_);
}

void RecordedReelsTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimising the window, and leave the
    // preview playing. Switching to another tab stops it, and refresh() puts the still back for
    // the return.
    if (!event->spontaneous() && playing_) {
        stopPreview();
        refresh();
    }
}

} // namespace qs
