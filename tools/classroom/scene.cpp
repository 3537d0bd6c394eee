/*
 * Produces and plays a scripted lesson. boardScript() turns a length in seconds into xdotool
 * commands with waits, and makeSpeech() builds one sound file of about the same length from
 * synthesised sentences. ScenePlayer runs both side by side: the speech as one long process, the
 * board steps one after another, each started from poll(). The X events those steps cause reach
 * BoardWindow as ordinary mouse and key events, which it paints and counts. While playing, helper
 * failures are kept as text, whereas preparing the speech throws.
 */
#include "classroom/scene.h"

#include "platform/qs_error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>

#include <cmath>
#include <numbers>

namespace classroom {

namespace {

// Used both for the sleeps inside a stroke and for estimating its length, so the two stay in step.
constexpr double kStepSeconds = 0.02;   // between two pointer moves of a stroke
constexpr int kTypeDelayMs = 60;         // between two typed keys
const QColor kBoard(250, 250, 246);
const QColor kInk(25, 45, 140);

// Runs a program to its end; throws with its error output when it fails.
void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Checked separately so that a program that can't be launched gets its own message, not an
    // empty error output.
    if (!process.waitForStarted(10000))
        throw qs::QsError(QStringLiteral("Couldn't start %1.").arg(program));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw qs::QsError(QStringLiteral("%1 failed: %2")
                              .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

double wavSeconds(const QString &path)
{
    QProcess soxi;
    // With -D, soxi prints only the duration in seconds, as a decimal number.
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-D"), path});
    if (!soxi.waitForFinished(10000) || soxi.exitCode() != 0)
        throw qs::QsError(QStringLiteral("soxi couldn't read %1.").arg(path));
    bool ok = false;
    const double seconds = QString::fromLatin1(soxi.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok)
        throw qs::QsError(QStringLiteral("soxi gave no length for %1.").arg(path));
    return seconds;
}

struct Sentence {
    const char *voice;
    const char *text;
    double pauseAfter; // seconds of silence after it
};

// English and Hindi, with the fillers the transcript marks; one long pause
// while the board is written in silence.
const Sentence kSentences[] = {
    {"en-us", "Umm, good morning everyone. Today we study Newton's laws of motion.", 1.5},
    {"hi", "नमस्ते। मतलब, आज का विषय बहुत आसान है।", 2.0},
    {"en-us", "The first law says that a body stays at rest, unless a force acts on it.", 1.2},
    {"hi", "तो अब हम देखते हैं कि यह कैसे काम करता है।", 5.0},
    {"en-us", "Umm, the second law. Force equals mass times acceleration.", 1.5},
    {"hi", "मतलब, अगर द्रव्यमान दोगुना हो, तो बल भी दोगुना होगा।", 1.8},
    {"en-us", "Remember this formula. It comes in every exam, okay?", 3.0},
    {"en-us", "Now the third law. Every action has an equal and opposite reaction.", 1.5},
    {"hi", "चलो, एक उदाहरण देखते हैं। रॉकेट गैस को पीछे धकेलता है।", 2.0},
    {"en-us", "Umm, so the rocket moves forward. Any questions?", 2.5},
};

// One handwritten word: a wavy line of loops from x to x + width on the baseline.
QList<QPoint> word(int x, int baseline, int width, int height, int seed)
{
    QList<QPoint> points;
    // The seed makes words differ yet repeat exactly from run to run. It varies the segments from
    // 24 to 32 and the humps from 5 to 8: seed 0 gives 25 points and five humps.
    const int count = 24 + seed % 9;
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count;
        const double loop = std::sin(t * std::numbers::pi * (5 + seed % 4));
        // The cosine pushes points up to 9 pixels sideways, which bends the line into loops. The
        // height stays between 15 and 100 percent, so a 70 pixel word rises 10 to 70 pixels above
        // the baseline.
        points.append(QPoint(x + int(t * width + 9 * std::cos(t * 31 + seed)),
                             baseline - int(height * (0.15 + 0.85 * std::abs(loop)))));
    }
    return points;
}

QStringList strokeCommand(quint32 window, const QList<QPoint> &points)
{
    const QString id = QString::number(window);
    // The whole stroke is one xdotool command chain, so press, moves and release come from a
    // single process. The points are relative to the window, and there must be at least one.
    QStringList args{QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(points.first().x()),
                     QString::number(points.first().y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (qsizetype i = 1; i < points.size(); ++i)
        args << QStringLiteral("sleep") << QString::number(kStepSeconds) << QStringLiteral("mousemove")
             << QStringLiteral("--window") << id << QString::number(points[i].x()) << QString::number(points[i].y());
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    return args;
}

} // namespace

BoardWindow::BoardWindow()
{
    setWindowTitle(QStringLiteral("Board"));
    // Tells Qt not to clear the background first, so paintEvent() has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without a focus policy the widget would not take the keyboard focus that typed titles need.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void BoardWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBoard);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(QRect(60, 40, width() - 120, 90), Qt::AlignLeft | Qt::AlignVCenter, title_);
    painter.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &stroke : page_)
        painter.drawPolyline(stroke);
}

void BoardWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A new page: the old one is wiped.
        page_.clear();
        title_.clear();
        ++pages_;
        update();
    } else if (event->button() == Qt::LeftButton) {
        drawing_ = true;
        page_.append(QPolygonF{event->position()});
        // Wiping a page doesn't reset this, so it counts the strokes of all pages.
        ++strokesDrawn_;
        update();
    }
}

void BoardWindow::mouseMoveEvent(QMouseEvent *event)
{
    // A right click in the middle of a stroke empties page_ while drawing_ is still set, and
    // last() must not be called on an empty list.
    if (!drawing_ || page_.isEmpty())
        return;
    page_.last().append(event->position());
    update();
}

void BoardWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        drawing_ = false;
}

void BoardWindow::keyPressEvent(QKeyEvent *event)
{
    // Counts every key press, including Backspace and keys without text such as Shift, so the
    // count can exceed the title's length.
    ++keys_;
    if (event->key() == Qt::Key_Backspace)
        title_.chop(1);
    else if (!event->text().isEmpty() && event->text().at(0).isPrint())
        title_ += event->text();
    update();
}

QStringList boardTitles()
{
    return {QStringLiteral("Newton's laws of motion"), QStringLiteral("Second law: F = m a"),
            QStringLiteral("Third law: action and reaction"), QStringLiteral("Examples")};
}

std::vector<BoardStep> boardScript(quint32 window, const QRect &area, double seconds)
{
    std::vector<BoardStep> steps;
    const QString id = QString::number(window);
    const QStringList titles = boardTitles();
    // Running estimate in seconds of commands plus waits. Every page adds at least its title, so
    // the loop below ends even when no word fits the board.
    double planned = 0;
    // Estimated length of a step, so the script ends near the class's end.
    const auto add = [&](QStringList command, double runs, double waitAfter) {
        steps.push_back({std::move(command), waitAfter});
        planned += runs + waitAfter;
    };
    // The type command below names no window and goes to whichever has the focus, so this has to
    // come first; --sync waits until the focus has changed.
    add({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, 0.1, 0.5);
    for (int page = 0; planned < seconds; ++page) {
        // The board starts out empty, so only later pages begin with the right click that wipes
        // it.
        if (page > 0)
            add({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(area.width() / 2),
                 QString::number(area.height() / 2), QStringLiteral("click"), QStringLiteral("3")},
                0.1, 1.0);
        const QString title = titles[page % titles.size()];
        // The typing time follows from the key delay: the 23 characters of the first title take 23
        // * 60 / 1000 = 1.38 seconds, followed by a 1.5 second wait.
        add({QStringLiteral("type"), QStringLiteral("--delay"),
             QString::number(kTypeDelayMs), title},
            title.size() * kTypeDelayMs / 1000.0, 1.5);
        // Up to three lines with baselines at 260, 410 and 560. The time is checked before each
        // line, not within it, so the script can run somewhat past the requested length.
        for (int line = 0; line < 3 && planned < seconds; ++line) {
            const int baseline = 260 + line * 150;
            int x = 80;
            for (int w = 0; w < 4; ++w) {
                // On the first line of the first page the seeds 0 to 3 give widths of 140, 177,
                // 214 and 251, so the words start at x = 80, 280, 517 and 791. A word that would
                // enter the right margin ends the line.
                const int seed = page * 31 + line * 7 + w;
                const int width = 140 + (seed * 37) % 160;
                if (x + width > area.width() - 80)
                    break;
                const QList<QPoint> points = word(x, baseline, width, 70, seed);
                // The sleeps are stretched by 30 percent in the estimate: 25 points count as 25 *
                // 0.02 * 1.3 = 0.65 seconds.
                add(strokeCommand(window, points), points.size() * kStepSeconds * 1.3, w == 3 ? 2.5 : 0.2);
                x += width + 60;
            }
        }
        planned += 2.0;
        if (!steps.empty())
            steps.back().waitAfter += 2.0;
    }
    return steps;
}

Speech makeSpeech(const QString &folder, double seconds)
{
    Speech speech;
    speech.path = QDir(folder).filePath(QStringLiteral("speech.wav"));
    QStringList parts;
    double total = 0;
    // Adds sentences, starting over after the last one, until the measured length reaches the
    // target; the result can overshoot by part of one sentence. The target must be above zero, or
    // the final sox call has no input.
    for (int i = 0; total < seconds; ++i) {
        const Sentence &s = kSentences[i % std::size(kSentences)];
        const QString spoken = QDir(folder).filePath(QStringLiteral("sentence%1.wav").arg(i));
        const QString padded = QDir(folder).filePath(QStringLiteral("part%1.wav").arg(i));
        runTool(QStringLiteral("espeak-ng"),
                {QStringLiteral("-v"), QString::fromLatin1(s.voice), QStringLiteral("-s"), QStringLiteral("150"),
                 QStringLiteral("-w"), spoken, QString::fromUtf8(s.text)});
        // Gives every part the same rate and channel count so they can be joined, and pads silence
        // at the end only.
        runTool(QStringLiteral("sox"), {spoken, QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                                        QStringLiteral("1"), padded, QStringLiteral("pad"), QStringLiteral("0"),
                                        QString::number(s.pauseAfter)});
        total += wavSeconds(padded);
        parts << padded;
        ++speech.sentences;
    }
    // Given several inputs, sox joins them in order into the last file named.
    runTool(QStringLiteral("sox"), parts + QStringList{speech.path});
    speech.seconds = wavSeconds(speech.path);
    return speech;
}

ScenePlayer::ScenePlayer(std::vector<BoardStep> steps, QString speech, QString microphoneFeed)
    : steps_(std::move(steps)), speech_(std::move(speech)), feed_(std::move(microphoneFeed))
{
}

ScenePlayer::~ScenePlayer() { stop(); }

namespace {

QElapsedTimer &clock()
{
    // One monotonic timer, started on first use. nextAt_ is a reading of it, so changes to the
    // wall clock don't disturb the waits.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

void end(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        // Asks politely first and kills only after two seconds. The pointer is null afterwards,
        // which makes a second call harmless.
        process->terminate();
        if (!process->waitForFinished(2000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    process.reset();
}

} // namespace

void ScenePlayer::start()
{
    player_ = std::make_unique<QProcess>();
    player_->start(QStringLiteral("paplay"), {QStringLiteral("-d"), feed_, speech_});
    // A failure is only noted here and the board steps still run.
    if (!player_->waitForStarted(5000) && problem_.isEmpty())
        problem_ = QStringLiteral("paplay didn't start.");
    // Due at once, so the poll() below launches the first step.
    nextAt_ = clock().elapsed();
    poll();
}

void ScenePlayer::poll()
{
    if (step_) {
        // At most one xdotool runs at a time, since overlapping ones would mix their pointer
        // moves.
        if (step_->state() != QProcess::NotRunning)
            return;
        if ((step_->exitStatus() != QProcess::NormalExit || step_->exitCode() != 0) && problem_.isEmpty())
            problem_ = QStringLiteral("xdotool failed: %1")
                           .arg(QString::fromLocal8Bit(step_->readAllStandardError()).trimmed());
        step_.reset();
        // next_ already moved on at launch, so the step that just ended is next_ - 1. Its wait
        // counts from the moment its end is noticed: 0.2 becomes 200 ms from now.
        nextAt_ = clock().elapsed() + qint64(steps_[next_ - 1].waitAfter * 1000);
    }
    // Checked on every poll, so a speech failure is noted even while the board waits or after its
    // last step. An earlier problem is kept.
    if (player_ && player_->state() == QProcess::NotRunning && player_->exitCode() != 0 && problem_.isEmpty())
        problem_ = QStringLiteral("paplay failed: %1")
                       .arg(QString::fromLocal8Bit(player_->readAllStandardError()).trimmed());
    if (next_ >= steps_.size() || clock().elapsed() < nextAt_)
        return;
    step_ = std::make_unique<QProcess>();
    step_->start(QStringLiteral("xdotool"), steps_[next_].xdotool);
    ++next_;
}

void ScenePlayer::stop()
{
    end(step_);
    end(player_);
}

QString missingProgram(const QStringList &names)
{
    for (const QString &name : names)
        if (QStandardPaths::findExecutable(name).isEmpty())
            return name;
    return {};
}

} // namespace classroom
