/*
 * Builds a fixed-width side panel for the full video tab: a header with a legend, a scrolling
 * column of transcript paragraphs, and a footer with the cut switch and two export buttons. The
 * tab holds the shared state. Its position and cut setting arrive by signal, while seeks and
 * switch changes are sent back to it. present() supplies the lecture and makes the paragraphs anew
 * only when script or transcript differ; in between, follow() just moves the position. Both
 * exports show a toast and do nothing else.
 */
#include "ui/lecture/sample_transcript_panel.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/type_style.h"
#include "library/format.h"
#include "ui/kit/chip.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/lecture/transcript_paragraph.h"
#include "ui/views/setting_row.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

namespace {

constexpr int kPadding = 24;

const QString kTitle = QStringLiteral("Transcript");
const QString kFiller = QStringLiteral("Filler");
const QString kPause = QStringLiteral("pause");
const QString kCutFillers = QStringLiteral("Cut fillers and long pauses");
const QString kExportCaptions = QStringLiteral("Export .srt");
const QString kExportVideo = QStringLiteral("Export video");

QString savingsText(double savings)
{
    return QStringLiteral("Saves ") + Format::savings(savings) + QStringLiteral(". The original is always kept.");
}

// The switch with its two-line label; a click anywhere on the row flips it.
class CutFillersRow : public QWidget {
public:
    // The layouts place the labels and the switch in this row, which makes the row their parent;
    // that is why the footer can create them without one.
    CutFillersRow(InkSwitch *control, TextLabel *title, TextLabel *detail, QWidget *parent)
        : QWidget(parent), switch_(control)
    {
        auto *text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(2);
        text->addWidget(title);
        text->addWidget(detail);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addLayout(text, 1);
        row->addWidget(control, 0, Qt::AlignVCenter);
        // The labels let the mouse through to the row, so a click on the text flips the switch
        // too.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the click. click() acts as a press of the switch
        // itself, so toggled is emitted and the tab hears of it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            switch_->click();
    }
    // The default handler ignores a press and passes it to the parent; accepting it keeps the
    // press, and the release that follows, with the row.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    InkSwitch *switch_;
};

} // namespace

LegendDot::LegendDot(const QString &label, bool underline, QWidget *parent)
    : QWidget(parent), label_(label), underline_(underline)
{
    // The text is painted by hand, so assistive tools would find none without this name.
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LegendDot::sizeHint() const
{
    // Must use the same font as paintEvent(), or the text would not fit the size. Fractions are
    // rounded up so nothing is cut off: 30.2 becomes 31.
    const QFontMetricsF metrics(textStyle(TypeStyle::caption, typeScale(this)));
    return QSize(int(std::ceil(metrics.horizontalAdvance(label_))), int(std::ceil(metrics.height())));
}

void LegendDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = textStyle(TypeStyle::caption, typeScale(this));
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Palette::muted());
    // drawText() takes a point on the baseline, so going down by the ascent puts the top of the
    // text at the widget's top edge.
    const double baseline = metrics.ascent();
    painter.drawText(QPointF(0, baseline), label_);
    if (underline_)
        paintDashedUnderline(painter, 0, metrics.horizontalAdvance(label_), baseline, metrics.descent());
}

// column_ is built on content_, so the class must declare content_ first: members are initialised
// in the order of declaration, not of this list.
SampleTranscriptPanel::SampleTranscriptPanel(FullVideoTab &tab, QWidget *parent)
    : QWidget(parent), tab_(tab), scroll_(new QScrollArea(this)), content_(new QWidget), column_(new QVBoxLayout(content_))
{
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    column_->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column_->setSpacing(24);
    // Takes up the spare height so that a short transcript stays at the top. It must remain the
    // last item, as present() inserts before it.
    column_->addStretch(1);
    content_->setAutoFillBackground(false);
    // The scroll area takes ownership of the content widget.
    scroll_->setWidget(content_);
    // Lets the content follow the width of the viewport, so paragraphs wrap and need no horizontal
    // bar.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);

    layout->addWidget(new RowDivider(this));
    // Creates switch_, which the cutFillersChanged handler below uses, so it runs before that
    // connection is made.
    layout->addWidget(buildFooter());

    connect(&tab_, &FullVideoTab::positionChanged, this, &SampleTranscriptPanel::follow);
    connect(&tab_, &FullVideoTab::cutFillersChanged, this, [this](bool on) {
        // Switch and tab report their changes to each other. Leaving a switch that already agrees
        // untouched keeps a change from going round again.
        if (switch_->isChecked() != on)
            switch_->setChecked(on);
    });
}

QWidget *SampleTranscriptPanel::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kPadding, kPadding, kPadding, 12);
    auto *title = new TextLabel(kTitle, TypeStyle::h3, ColorToken::ink, header);
    title->setHeading(true);
    row->addWidget(title);
    row->addStretch(1);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(12);
    legend->addWidget(new LegendDot(kFiller, true, header), 0, Qt::AlignVCenter);
    legend->addWidget(new Chip(kPause, std::nullopt, Chip::Tone::neutral, std::nullopt, std::nullopt, std::nullopt,
                               header),
                      0, Qt::AlignVCenter);
    row->addLayout(legend);
    return header;
}

QWidget *SampleTranscriptPanel::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    // Takes its first state from the tab, and toggled is connected only afterwards, so this state
    // is not sent back as a change.
    switch_ = new InkSwitch(tab_.cutFillers(), kCutFillers);
    // Empty until present() supplies a lecture with its savings.
    savings_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    column->addWidget(new CutFillersRow(switch_, new TextLabel(kCutFillers, TypeStyle::bodySemibold, ColorToken::ink),
                                        savings_, footer));
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { tab_.setCutFillers(on); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    srt_ = new SecondaryButton(kExportCaptions, Symbol::captionsBubble, ControlSize::small,
                               SecondaryButton::Tone::normal, footer);
    video_ = new PrimaryButton(kExportVideo, Symbol::squareAndArrowUp, ControlSize::small, footer);
    buttons->addWidget(srt_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(video_, 0, Qt::AlignVCenter);
    column->addLayout(buttons);
    connect(srt_, &QAbstractButton::clicked, this, &SampleTranscriptPanel::exportCaptions);
    connect(video_, &QAbstractButton::clicked, this, &SampleTranscriptPanel::exportVideo);
    return footer;
}

void SampleTranscriptPanel::present(const Lecture &lecture)
{
    // Set before the early return below, because the savings can change while script and
    // transcript stay the same.
    savings_->setText(savingsText(lecture.fillerSavings));
    Shown shown{lecture.script, lecture.transcript(lecture.script)};
    // update() answers false when script and paragraphs are the ones already shown; the existing
    // views then stay, and with them the scroll position.
    if (!shown_.update(shown))
        return;
    // A new script or transcript: the paragraphs are made anew, at the
    // current position.
    for (TranscriptParagraphView *paragraph : paragraphs_)
        delete paragraph;
    // The views were just deleted, which also took them out of the layout; the list must not keep
    // their pointers, as follow() goes through it.
    paragraphs_.clear();
    paragraphs_.reserve(size_t(shown.paragraphs.size()));
    const double position = tab_.position();
    for (const TranscriptParagraph &p : shown.paragraphs) {
        auto *paragraph = new TranscriptParagraphView(p.start, p.tokens, shown.script, content_);
        // New views would otherwise wait for the next positionChanged, which may not come while
        // the video is paused.
        paragraph->setPosition(position);
        // A seek is not applied to the paragraph here: it goes to the tab, whose positionChanged
        // then reaches all paragraphs through follow().
        connect(paragraph, &TranscriptParagraphView::seekRequested, &tab_, &FullVideoTab::setPosition);
        // The last index belongs to the stretch. The first paragraph finds a count of 1 and goes
        // to 0, the next finds 2 and goes to 1, so the order is kept.
        column_->insertWidget(column_->count() - 1, paragraph);
        paragraphs_.push_back(paragraph);
    }
}

void SampleTranscriptPanel::follow(double position)
{
    // Each paragraph is told, so the one just left hears of the move as well as the one entered.
    for (TranscriptParagraphView *paragraph : paragraphs_)
        paragraph->setPosition(position);
}

void SampleTranscriptPanel::exportCaptions()
{
    // Without a lecture there is no script to name, so no toast appears.
    if (const std::optional<Lecture> lecture = tab_.lecture())
        tab_.model().show(FullVideo::captionsToast(lecture->script), ToastKind::success);
}

void SampleTranscriptPanel::exportVideo()
{
    // Needs no lecture: the wording depends only on whether fillers are being cut at the moment of
    // the click.
    tab_.model().show(FullVideo::videoToast(tab_.cutFillers()), ToastKind::info);
}

} // namespace qs
