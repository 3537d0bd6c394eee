/*
 * Builds the pane that plays a recorded class and changes how its edit is made. The constructor
 * lays out the widgets, wires up the controls, then calls refresh. From there data runs one way: a
 * control writes to the model or the shared state, a change signal or setEdited asks the gate for
 * a refresh, and refresh reads the values back. It calls apply, which loads the playback, only
 * when the EditKey differs from the last one. The Before or After choice and the time saved live
 * in Shared, not in the pane.
 */
#include "ui/lecture/video_pane.h"

#include "app/app_model.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "library/format.h"
#include "library/lecture_folders.h"
#include "library/lecture_store.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/movie_player_view.h"
#include "ui/lecture/playback.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

// Width over height: a frame 640 wide is 640 / 1.6 = 400 high.
constexpr double kPlayerAspect = 1.6;
constexpr double kFactPoints = 13;

// Holds one child at a fixed aspect ratio, clipped to a rounded rectangle
// with an ink border inside its edge: an overlay paints the corners in the
// window's colour and the border over the child.
class RoundedFrame : public QWidget {
public:
    explicit RoundedFrame(QWidget *child, QWidget *parent = nullptr) : QWidget(parent), child_(child)
    {
        child_->setParent(this);
        overlay_ = new Overlay(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Rounded to whole pixels, as layouts work in ints: 500 wide gives 312.5, which std::round
    // takes to 313.
    int heightForWidth(int width) const override { return int(std::round(width / kPlayerAspect)); }
    QSize sizeHint() const override { return QSize(640, heightForWidth(640)); }
    QSize minimumSizeHint() const override { return QSize(160, heightForWidth(160)); }

protected:
    // No layout is installed here, so both children are sized by hand to the same rectangle. raise
    // keeps the border and corners above the child even if the child was raised in between.
    void resizeEvent(QResizeEvent *) override
    {
        child_->setGeometry(rect());
        overlay_->setGeometry(rect());
        overlay_->raise();
    }

private:
    class Overlay : public QWidget {
    public:
        // Covers the whole child, so it must let the mouse through; otherwise clicks would stop
        // here and not reach the player below.
        explicit Overlay(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(rect());
            QPainterPath outside;
            outside.addRect(box);
            // Rectangle minus rounded rectangle leaves just the corner pieces, so the fill hides
            // the child's square corners and the rest of the picture stays visible.
            outside = outside.subtracted(roundedRectPath(box, metrics::Radius::card, CornerStyle::continuous));
            painter.fillPath(outside, Palette::background());
            paintInkBorderedStroke(painter, box, metrics::Radius::card, metrics::Stroke::border, Palette::ink());
        }
    };

    QWidget *child_;
    Overlay *overlay_;
};

// A symbol drawn at 13 points in medium weight, ink.
class FactIcon : public QWidget {
public:
    FactIcon()
    {
        const int side = int(std::ceil(symbolSide(kFactPoints)));
        setFixedSize(side, side);
    }
    void setSymbol(Symbol symbol)
    {
        symbol_ = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, symbol_, SymbolWeight::medium, QRectF(rect()), Palette::ink());
    }

private:
    Symbol symbol_ = Symbol::checkmarkCircle;
};

// A switch with its title and a wrapping detail beside it.
QWidget *settingRow(InkSwitch *control, const QString &title, TextLabel *detail)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(control, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(title, TypeStyle::bodySemibold, ColorToken::ink));
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

// A title's position in the list is its pill's index, which the value lists in the constructor and
// the index choices in refresh rely on.
std::vector<SegmentedPills::Option> options(std::initializer_list<QString> titles)
{
    std::vector<SegmentedPills::Option> list;
    for (const QString &title : titles)
        list.push_back({title});
    return list;
}

} // namespace

// The values are matched to EditKey by position, so their order must follow its fields. Swapping
// cutFillers with burnInCaptions, or the speed with the caption size, would still compile and put
// each value under the other's name.
EditKey editKey(const Lecture &lecture, const AppModel &model, bool edited)
{
    return EditKey{edited,
                   model.cutFillers(),
                   model.speedUpFactor(),
                   model.burnInCaptions(),
                   model.captionSize(),
                   lecture.script,
                   lecture.isTranscribed.get()};
}

VideoPanePresentation presentVideoPane(const Lecture &lecture, const AppModel &model, double saved)
{
    VideoPanePresentation p;
    p.showInFiles = lecture.folder.has_value();
    p.exportEnabled = !model.exportJob().has_value();
    // Less than a second saved is left out of the text: 0.4 shows just the note on kept silences,
    // while 75 puts the time saved before it.
    if (saved >= 1)
        p.cutDetail = QStringLiteral("The edit is ") + Format::savings(saved) + QStringLiteral(" shorter. ");
    p.cutDetail += VideoPaneTexts::keptSilences;
    p.captionsDetail = QStringLiteral("In ") + spokenName(lecture.script) +
                       QStringLiteral(". A matching .srt is saved with the video either way.");
    p.penSaved = lecture.inputLogged;
    p.penText = lecture.inputLogged ? VideoPaneTexts::penSaved : VideoPaneTexts::penMissing;
    return p;
}

VideoPane::VideoPane(AppModel &model, LectureStore &store, Scheduler &, QString lectureID, Shared shared,
                     QWidget *parent)
    : QWidget(parent), model_(model), store_(store), lectureID_(QUuid::fromString(lectureID)),
      shared_(std::move(shared)), gate_(new RefreshGate(this, [this] { refresh(); }))
{
    if (!shared_.chooseFile)
        shared_.chooseFile = standardSaveFileChooser();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always there, so the viewport's width doesn't depend on how tall the content is.
    // The player's height follows its width, and a bar that came and went could change both in
    // turn.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    beforeAfter_ = new SegmentedPills(options({VideoPaneTexts::before, VideoPaneTexts::after}), 0);
    showInFiles_ = new SecondaryButton(VideoPaneTexts::showInFiles, std::nullopt, ControlSize::small);
    export_ = new PrimaryButton(VideoPaneTexts::exportVideo, Symbol::squareAndArrowUp, ControlSize::small);
    top->addWidget(beforeAfter_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(showInFiles_, 0, Qt::AlignVCenter);
    top->addWidget(export_, 0, Qt::AlignVCenter);
    column->addLayout(top);

    player_ = new MoviePlayerView(shared_.playback, shared_.picture, MoviePlayerView::Controls::inline_);
    column->addWidget(new RoundedFrame(player_));

    auto *settings = new QVBoxLayout;
    settings->setSpacing(16);
    cutSwitch_ = new InkSwitch(model_.cutFillers(), VideoPaneTexts::cutFillers);
    cutDetail_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    settings->addWidget(settingRow(cutSwitch_, VideoPaneTexts::cutFillers, cutDetail_));
    captionsSwitch_ = new InkSwitch(model_.burnInCaptions(), VideoPaneTexts::burnIn);
    captionsDetail_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    settings->addWidget(settingRow(captionsSwitch_, VideoPaneTexts::burnIn, captionsDetail_));
    auto *speedRow = new QHBoxLayout;
    speedRow->setSpacing(16);
    speedRow->addWidget(new TextLabel(VideoPaneTexts::speed, TypeStyle::bodySemibold, ColorToken::ink), 0,
                        Qt::AlignVCenter);
    speed_ = new SegmentedPills(options({QStringLiteral("1.5x"), QStringLiteral("2x")}), std::nullopt);
    speedRow->addWidget(speed_, 0, Qt::AlignVCenter);
    speedRow->addStretch(1);
    settings->addLayout(speedRow);
    column->addLayout(settings);

    auto *fact = new QHBoxLayout;
    fact->setSpacing(8);
    penIcon_ = new FactIcon;
    penText_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    fact->addWidget(penIcon_, 0, Qt::AlignTop);
    fact->addWidget(penText_, 1);
    column->addLayout(fact);
    column->addStretch(1);

    // Values pair with pills by index: 0 is Before and false, 1 is After and true. The choice goes
    // through setEdited, since the shared state is a plain struct with no change signal for the
    // gate to watch.
    new SegmentedPillsOf<bool>(beforeAfter_, {false, true}, [this] { return shared_.state.edited; },
                               [this](const bool &edited) { setEdited(edited); });
    new SegmentedPillsOf<double>(speed_, {1.5, 2.0}, [this] { return model_.speedUpFactor(); },
                                 [this](const double &speed) { model_.setSpeedUpFactor(speed); });
    // clicked is not emitted by setChecked, so refresh can update the switch without writing back
    // to the model.
    connect(cutSwitch_, &QAbstractButton::clicked, this, [this](bool on) { model_.setCutFillers(on); });
    connect(captionsSwitch_, &QAbstractButton::clicked, this, [this](bool on) { model_.setBurnInCaptions(on); });
    connect(showInFiles_, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, so the movie's current location is used. Nothing happens if the
        // lecture is gone, it has no movie or no reveal handler is set.
        const auto lecture = store_.lecture(lectureID_);
        if (lecture && lecture->movieURL() && model_.revealFiles)
            model_.revealFiles({*lecture->movieURL()});
    });
    connect(export_, &QAbstractButton::clicked, this, &VideoPane::exportVideo);

    // Every model value that editKey reads needs a watch here, or the player would keep an old
    // edit. The export job isn't part of the key: its signal is watched for the export button.
    gate_->watch(&model_, &AppModel::cutFillersChanged);
    gate_->watch(&model_, &AppModel::speedUpFactorChanged);
    gate_->watch(&model_, &AppModel::burnInCaptionsChanged);
    gate_->watch(&model_, &AppModel::captionSizeChanged);
    gate_->watch(&model_, &AppModel::exportJobChanged);
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    // The first rebuild runs as the pane is made.
    refresh();
}

void VideoPane::setEdited(bool edited)
{
    if (shared_.state.edited == edited)
        return;
    shared_.state.edited = edited;
    gate_->request();
}

void VideoPane::refresh()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    const EditKey key = editKey(*lecture, model_, shared_.state.edited);
    // An empty applied_ differs from any key, so the first refresh that finds the lecture applies.
    // A later one with an equal key skips apply, and the playback isn't loaded again when, say,
    // just the export job changed.
    if (key != applied_) {
        applied_ = key;
        apply(*lecture);
    }
    // Has to follow apply, which updates saved; made earlier, the text would give the time saved
    // by the previous settings.
    const VideoPanePresentation p = presentVideoPane(*lecture, model_, shared_.state.saved);
    showInFiles_->setVisible(p.showInFiles);
    export_->setEnabled(p.exportEnabled);
    if (cutSwitch_->isChecked() != model_.cutFillers())
        cutSwitch_->setChecked(model_.cutFillers());
    if (captionsSwitch_->isChecked() != model_.burnInCaptions())
        captionsSwitch_->setChecked(model_.burnInCaptions());
    cutDetail_->setText(p.cutDetail);
    captionsDetail_->setText(p.captionsDetail);
    // The cast holds because the constructor makes penIcon_ a FactIcon; the member is a plain
    // QWidget since that class is local to this source file.
    static_cast<FactIcon *>(penIcon_)->setSymbol(p.penSaved ? Symbol::checkmarkCircle : Symbol::pencilSlash);
    penText_->setText(p.penText);
    // Set only when it differs, so a click's slide runs to its end.
    const std::optional<int> choice = shared_.state.edited ? 1 : 0;
    if (beforeAfter_->selectedIndex() != choice)
        beforeAfter_->setSelectedIndex(choice);
    const double speed = model_.speedUpFactor();
    // Exact comparison works here as 1.5 and 2.0 have exact binary forms. Any other factor, such
    // as 1.75, selects no pill.
    const std::optional<int> speedIndex =
        speed == 1.5 ? std::optional<int>(0) : speed == 2.0 ? std::optional<int>(1) : std::nullopt;
    if (speed_->selectedIndex() != speedIndex)
        speed_->setSelectedIndex(speedIndex);
}

// Without a movie or material it returns early, and both saved and the playback stay as they were.
void VideoPane::apply(const Lecture &lecture)
{
    const std::optional<QString> movie = lecture.movieURL();
    if (!movie)
        return;
    const std::optional<ClassMaterial> material = model_.material(lecture);
    if (!material)
        return;
    // Worked out for Before as well, since the text on the time saved is shown on both sides.
    const EditTimeline timeline = material->fullTimeline(model_.cutFillers(), model_.speedUpFactor());
    // A lecture of 3600 s with a timeline of 3000 s saves 600. A timeline longer than the lecture
    // counts as 0, not as a negative saving.
    shared_.state.saved = std::max(0.0, lecture.duration - timeline.duration());
    if (shared_.state.edited)
        shared_.playback.show(*movie, material->full(model_.fullOptions(lecture)), false);
    else
        shared_.playback.showOriginal(*movie);
}

void VideoPane::exportVideo()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture || model_.exportJob())
        return;
    SaveFileRequest request;
    request.title = VideoPaneTexts::exportVideo;
    request.acceptLabel = QStringLiteral("Export");
    request.filters = {QStringLiteral("MPEG-4 movie (*.mp4)")};
    request.suffix = QStringLiteral("mp4");
    request.proposedName = AppModel::fileName(lecture->title) + QStringLiteral(".mp4");
    // The chooser may answer after the pane is gone. guard turns null when the pane is destroyed,
    // and id is a copy, so the callback reads no member before it has checked guard.
    QPointer<VideoPane> guard(this);
    const QUuid id = lectureID_;
    shared_.chooseFile(this, request, [guard, id](std::optional<QString> file) {
        if (!guard || !file)
            return;
        // Read again, as the lecture can change or be removed while the dialog is open.
        const std::optional<Lecture> current = guard->store_.lecture(id);
        if (!current)
            return;
        QString path = *file;
        // Only MPEG-4: a name typed with another ending gets ".mp4" after it.
        if (!path.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive))
            path += QStringLiteral(".mp4");
        guard->model_.exportVideo(*current, path);
    });
}

} // namespace qs
