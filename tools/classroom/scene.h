#pragma once

#include <QList>
#include <QPolygonF>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

// The class that `qsdev class` teaches: a board on the X display that xdotool
// writes on, and speech played into the test environment's virtual microphone.
namespace classroom {

// A plain board: typed keys write the page's title at the top, left-button
// drags draw pen strokes, the right button wipes it for a new page.
class BoardWindow : public QWidget {
public:
    BoardWindow();

    int strokes() const { return strokesDrawn_; }
    int pages() const { return pages_; }
    int typedKeys() const { return keys_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString title_;
    QList<QPolygonF> page_;
    bool drawing_ = false;
    int strokesDrawn_ = 0;
    int pages_ = 1;
    int keys_ = 0;
};

// The page titles the board script types, in order (and again from the first).
QStringList boardTitles();

// One step of the board script: an xdotool command line, then a wait.
struct BoardStep {
    QStringList xdotool;
    double waitAfter = 0; // seconds
};

// About `seconds` of teaching on a board whose window has the given X id and
// screen rectangle: each page gets a typed title, lines of handwriting with
// pauses between them, then a wipe.
std::vector<BoardStep> boardScript(quint32 window, const QRect &area, double seconds);

// The speech of the class as a 48 kHz mono WAV file in folder: English and
// Hindi sentences with fillers ("umm", "matlab") and pauses, at least `seconds`
// long. Made with espeak-ng and sox; throws QsError when either fails.
struct Speech {
    QString path;
    double seconds = 0;
    int sentences = 0;
};
Speech makeSpeech(const QString &folder, double seconds);

// Plays the scene while a recording runs: the board steps (one xdotool run at a
// time, driven by the caller's event loop) and the speech into the microphone
// feed. Everything it started is stopped by stop() or its destructor.
class ScenePlayer {
public:
    ScenePlayer(std::vector<BoardStep> steps, QString speech, QString microphoneFeed);
    ~ScenePlayer();
    ScenePlayer(const ScenePlayer &) = delete;
    ScenePlayer &operator=(const ScenePlayer &) = delete;

    void start();
    // Call often from the event loop: starts the next board step when its time has come.
    void poll();
    void stop();

    int stepsRun() const { return next_; }
    // The first failure of a helper program, empty while all went well.
    QString problem() const { return problem_; }

private:
    std::vector<BoardStep> steps_;
    QString speech_;
    QString feed_;
    std::unique_ptr<QProcess> player_;
    std::unique_ptr<QProcess> step_;
    std::size_t next_ = 0;
    qint64 nextAt_ = 0; // monotonic milliseconds
    QString problem_;
};

// The first program of names that is not on PATH, empty when all are.
QString missingProgram(const QStringList &names);

} // namespace classroom
