/*
 * Builds a scrolling page that shows one sample widget for each error or edge state under an
 * upper-cased label. The constructor does all the work: it makes the samples, pairs them by index
 * with the titles from StatesGalleryTexts::groups(), and puts each pair into one column.
 * GroupLabel measures and paints its own text with one shared font method, so its size hint agrees
 * with what it draws.
 */
#include "ui/views/states_gallery.h"

#include "app/app_model.h"
#include "design/type_style.h"
#include "ui/kit/banner.h"
#include "ui/kit/permission_row.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/section_header.h"
#include "ui/views/short_class_state.h"
#include "ui/views/state_banners.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qs {

// The order matters: entry i is the heading of samples_[i] in StatesGalleryView, so a title and
// its sample have to be added, moved or removed together.
const QStringList &StatesGalleryTexts::groups()
{
    static const QStringList list{
        QStringLiteral("No permission granted"),
        QStringLiteral("Recording failed"),
        QStringLiteral("Disk almost full"),
        QStringLiteral("Processing failed, with Retry"),
        QStringLiteral("Offline when an AI job starts"),
        QStringLiteral("No writing detected"),
        QStringLiteral("Very short recording (under 1 minute)"),
    };
    return list;
}

QString StatesGalleryPresenter::label(const QString &groupTitle) { return groupTitle.toUpper(); }

namespace {
constexpr double kTracking = 0.6;
}

GroupLabel::GroupLabel(const QString &text, QWidget *parent) : QWidget(parent), text_(text)
{
    // The text is painted by hand, so assistive tools would have nothing to read without this
    // name.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Hides QWidget::font() inside this class. It is worked out on each call, so it uses the type
// scale current at that moment.
QFont GroupLabel::font() const
{
    QFont f = textStyle(TypeStyle::captionSemibold, typeScale(this));
    f.setLetterSpacing(QFont::AbsoluteSpacing, kTracking);
    return f;
}

QSize GroupLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up, since a width cut to whole pixels could clip the last letter.
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

void GroupLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Palette::muted());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

StatesGalleryView::StatesGalleryView(AppModel &model, LectureStore *, QWidget *parent)
    : QScrollArea(parent),
      header_(new SectionHeader(StatesGalleryTexts::title, StatesGalleryTexts::subtitle, TypeStyle::h1))
{
    // The content follows the viewport's width, which goes with the horizontal scroll bar being
    // switched off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget;
    // Neither the content nor the viewport fills itself, so whatever lies behind the page shows
    // through.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    column->addWidget(header_);

    // The built-in samples' buttons do nothing.
    auto *processing = new Banner(StatesGalleryTexts::processingTitle, StatesGalleryTexts::processingMessage,
                                  Banner::Kind::error, Symbol::exclamationmarkTriangle);
    processing->addAction(new PrimaryButton(StatesGalleryTexts::retry, Symbol::arrowClockwise, ControlSize::small));
    samples_ = {
        new PermissionRow(QStringLiteral("Screen Recording"), StatesGalleryTexts::sampleReason,
                          Symbol::rectangleDashedBadgeRecord, PermissionRow::Status::notGranted,
                          QStringLiteral("Open Settings"), [] {}),
        new RecordingFailedBanner(model),
        new DiskAlmostFullBanner(StatesGalleryPresenter::sampleFreeBytes, storageOpener(model)),
        processing,
        new OfflineBanner,
        new NoWritingBanner,
        new VeryShortReelsState(StatesGalleryPresenter::sampleShortClass),
    };
    const QStringList &titles = StatesGalleryTexts::groups();
    // Runs over the titles and indexes samples_ with the same i, so there must be at least as many
    // samples as titles; both have seven.
    for (int i = 0; i < titles.size(); ++i) {
        auto *group = new QVBoxLayout;
        group->setSpacing(8);
        auto *label = new GroupLabel(StatesGalleryPresenter::label(titles[i]));
        labels_.append(label);
        group->addWidget(label);
        group->addWidget(samples_[i]);
        // The labels and samples were made without a parent; joining the column's layout makes
        // them children of content.
        column->addLayout(group);
    }
    // Takes up the spare height, keeping the groups at the top when the page is taller than they
    // are.
    column->addStretch(1);
    // Set once the layout is in place, as QScrollArea requires; the scroll area then owns the
    // content.
    setWidget(content);
}

} // namespace qs
