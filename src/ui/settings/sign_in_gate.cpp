/*
 * Plays the introduction and then swaps it for the sign-in screen. LaunchIntro runs a chain of
 * scheduler tasks with one pending at a time; each stage starts one block's animator, and
 * paintEvent turns the animator values into opacity, scale and shift. The end of the chain, a
 * click, Return or the accessible action all meet in LaunchIntro::finish(), whose callback is
 * SignInGate::finish(). That only sets the model's flag; the gate's refresh() then picks the page
 * from the model, so the visible page follows the model and not the introduction itself.
 */
#include "ui/settings/sign_in_gate.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/type_style.h"
#include "ui/kit/board_art.h"
#include "ui/settings/sign_in_presenter.h"
#include "ui/settings/sign_in_screen.h"
#include "ui/settings/sign_in_showcase.h"
#include "ui/views/tagline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>

#include <mutex>

namespace qs {
namespace {

constexpr double kMarkSize = 132;
constexpr double kNamePoints = 64;
constexpr double kTaglinePoints = 24;

const Animation &entrance(bool reduced)
{
    static const Animation spring = Animation::spring(0.55, 0.82, 0);
    return reduced ? Motion::fade() : spring;
}

// Animation offers no ease-out curve; the 0.45 s ease-in-out stands in.
const Animation &leaving(bool reduced)
{
    static const Animation ease = Animation::easeInOut(0.45);
    return reduced ? Motion::fade() : ease;
}

// Used both for measuring and for drawing the name, so the height reserved in paintEvent matches
// the text. The negative spacing draws the large letters closer together.
QFont nameFont()
{
    QFont font = Font::qs(FontFace::bricolageExtraBold, kNamePoints);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1.6);
    return font;
}

// Read as one element: the name, the tagline and the line together, with the
// action that ends the introduction.
class IntroAccessible : public QAccessibleWidget {
public:
    explicit IntroAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return SignInTexts::productName + QLatin1String(". ") + Tagline::spoken() + QLatin1Char(' ')
                   + SignInTexts::introLine;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {LaunchIntro::continueAction}; }
    void doAction(const QString &name) override
    {
        if (name == LaunchIntro::continueAction)
            static_cast<LaunchIntro *>(widget())->finish();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {QStringLiteral("Return")}; }
};

// Qt offers objects to the installed factories by class name; nullptr passes the object on to the
// next one. The widget check is what makes the static_cast valid.
QAccessibleInterface *introFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("qs::LaunchIntro") && object && object->isWidgetType())
        return new IntroAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

LaunchIntro::LaunchIntro(Scheduler &scheduler, std::function<void()> done, QWidget *parent)
    : QWidget(parent), scheduler_(scheduler), done_(std::move(done))
{
    static std::once_flag installed;
    // Accessibility factories are registered for the whole process, so the first introduction
    // installs this one for all later ones.
    std::call_once(installed, [] { QAccessible::installFactory(introFactory); });
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every tick repaints the whole widget, as paintEvent reads all three values. The empty
    // qOverload picks the update() without arguments, which drops the signal's value.
    for (Animator &block : blocks_)
        connect(&block, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void LaunchIntro::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not restart the sequence.
    if (event->spontaneous())
        return;
    ended_ = false;
    step_ = 0;
    for (Animator &block : blocks_)
        block.setValue(0);
    schedule(0);
    // Without the focus, Return would not reach keyPressEvent.
    setFocus(Qt::OtherFocusReason);
}

void LaunchIntro::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // A task left pending would go on stepping, and in the end call done_, while the introduction
    // is off screen.
    if (pending_)
        scheduler_.cancel(*pending_);
    pending_.reset();
}

// Each stage's delay counts from the stage before it: the steps come at about 120, 500 and 800 ms
// after the show, and the end at about 2700 ms. The recursion past the last stage falls through to
// the end task.
void LaunchIntro::schedule(size_t stage)
{
    if (stage < std::size(kIntroStages)) {
        const IntroStage next = kIntroStages[stage];
        pending_ = scheduler_.after(this, next.delayMs, [this, stage, next] {
            setStep(next.step);
            schedule(stage + 1);
        });
        return;
    }
    pending_ = scheduler_.after(this, kIntroEndDelayMs, [this] {
        // This task is already running, so its id is dropped first and finish() finds nothing to
        // cancel.
        pending_.reset();
        finish();
    });
}

void LaunchIntro::setStep(int step)
{
    step_ = step;
    // Steps count from 1 and blocks from 0, so step 1 starts blocks_[0], the mark. A step outside
    // 1 to 3 would index past the array.
    blocks_[size_t(step - 1)].animateTo(1, entrance(reduceMotion()));
}

void LaunchIntro::finish()
{
    if (ended_)
        return;
    // Set before done_ runs, because the callback can hide this widget or lead back here; a second
    // call then returns at once. The next non-spontaneous show clears it.
    ended_ = true;
    if (pending_)
        scheduler_.cancel(*pending_);
    pending_.reset();
    if (done_)
        done_();
}

void LaunchIntro::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        finish();
    QWidget::mousePressEvent(event);
}

void LaunchIntro::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

TextBlock LaunchIntro::line() const
{
    return TextBlock(SignInTexts::introLine, textStyle(TypeStyle::body, typeScale(this)), Qt::AlignHCenter);
}

void LaunchIntro::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool reduced = reduceMotion();
    const QRectF area = QRectF(rect()).adjusted(32, 32, -32, -32);
    const QFontMetricsF nameMetrics(nameFont());
    const double taglineHeight = TaglineArt::size(kTaglinePoints, area.width()).height();
    const double titleHeight = nameMetrics.height() + 12 + taglineHeight;
    const TextBlock text = line();
    // A short line keeps its own width and is centred; a long one is limited to the area and
    // wraps. The floor of 1 below keeps the measuring width positive in a very small window.
    const double lineWidth = std::min(area.width(), text.idealWidth());
    const double lineHeight = text.heightForWidth(std::max(1.0, lineWidth));
    const double total = kMarkSize + 24 + titleHeight + 24 + lineHeight;
    // The three blocks are centred as one stack at their final sizes. The entrance changes only
    // how each is drawn, never y, so no block pushes another while it moves.
    double y = area.center().y() - total / 2;

    // The mark grows about its centre.
    const IntroBlockLook mark = introBlockLook(IntroBlock::mark, progress(0), reduced);
    painter.save();
    painter.setOpacity(mark.opacity);
    // The origin moves to the mark's centre and the mark is drawn from -66, half of 132, so
    // scaling leaves the centre in place.
    painter.translate(QPointF(area.center().x(), y + kMarkSize / 2));
    painter.scale(mark.scale, mark.scale);
    BrandArt::paintBrandMark(painter, QPointF(-kMarkSize / 2, -kMarkSize / 2), kMarkSize);
    painter.restore();
    y += kMarkSize + 24;

    // The name and the tagline share one opacity and one shift, so they come in as a single block.
    const IntroBlockLook title = introBlockLook(IntroBlock::title, progress(1), reduced);
    painter.save();
    painter.setOpacity(title.opacity);
    const double titleShift = title.slide;
    painter.setFont(nameFont());
    painter.setPen(Palette::ink());
    painter.drawText(QRectF(area.left(), y + titleShift, area.width(), nameMetrics.height()), Qt::AlignHCenter,
                     SignInTexts::productName);
    TaglineArt::paint(painter, QRectF(area.left(), y + titleShift + nameMetrics.height() + 12, area.width(),
                                      taglineHeight),
                      kTaglinePoints);
    painter.restore();
    y += titleHeight + 24;

    const IntroBlockLook last = introBlockLook(IntroBlock::line, progress(2), reduced);
    painter.save();
    painter.setOpacity(last.opacity);
    const double lineShift = last.slide;
    text.paint(painter, QPointF(area.center().x() - lineWidth / 2, y + lineShift), lineWidth, Palette::muted());
    painter.restore();
}

SignInGate::SignInGate(AppModel &model, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), model_(model), fade_(1, this)
{
    intro_ = new LaunchIntro(scheduler, [this] { finish(); }, this);
    screen_ = new SignInScreen(model_, this);
    screenFade_ = new QGraphicsOpacityEffect(screen_);
    screenFade_->setOpacity(1);
    // At full opacity the effect is switched off, so the screen paints directly instead of through
    // an offscreen pixmap; the handler below turns it on only while the value is under 1.
    screenFade_->setEnabled(false);
    screen_->setGraphicsEffect(screenFade_);
    connect(&fade_, &Animator::valueChanged, this, [this](double value) {
        screenFade_->setOpacity(value);
        screenFade_->setEnabled(value < 1);
    });
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(intro_);
    stack->addWidget(screen_);

    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&model_, &AppModel::introShownChanged);
    gate_->watch(&model_, &AppModel::signInChanged);
    // Chooses the first page, and needs the stacked layout installed above. fadeNext_ is still
    // false, so a start on the sign-in screen does not fade.
    refresh();
}

bool SignInGate::showsIntro() const
{
    return static_cast<QStackedLayout *>(layout())->currentWidget() == intro_;
}

void SignInGate::refresh()
{
    const bool intro = gateChild(model_.introShown(), model_.signIn()) == GateChild::intro;
    auto *stack = static_cast<QStackedLayout *>(layout());
    QWidget *next = intro ? static_cast<QWidget *>(intro_) : screen_;
    // Returning here leaves fadeNext_ alone, so a refresh that changes no page does not use up the
    // fade.
    if (stack->currentWidget() == next)
        return;
    stack->setCurrentWidget(next);
    if (next == screen_ && fadeNext_) {
        fade_.setValue(0);
        fade_.animateTo(1, leaving(reduceMotion()));
    }
    // The fade is good for one switch. When a sign-in gets under way during the introduction, the
    // page changes without finish() and so without a fade.
    fadeNext_ = false;
}

void SignInGate::finish()
{
    if (model_.introShown())
        return;
    // Must come before the model call, whose change signal leads to the refresh() that reads it.
    // The early return above keeps the flag from being left set when no switch will follow.
    fadeNext_ = true;
    model_.setIntroShown(true);
}

} // namespace qs
