#pragma once

#include "library/lecture.h"
#include "ui/kit/board_art.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace qs {

class AppModel;
class CaptionLine;
class EditFeature;
class IconButton;
class LectureStore;
class MockVideoArea;
class RefreshGate;
class SampleTranscriptPanel;
class Scheduler;
class Scrubber;
class SegmentedPills;
class TextLabel;

// What the sample video tab derives from its class and its switches.
namespace FullVideo {

// Where the mock playback starts (shown as 16:52).
inline constexpr double kStartPosition = 1012;
// The caption is a still of the words from here on.
inline constexpr double kCaptionFrom = 960;
inline constexpr int kCaptionWords = 6;
inline constexpr int kCaptionCurrent = 2;
inline constexpr double kCaptionFontSize = 22;
// The board's zoom while smart edit is on, about this unit point.
inline constexpr double kZoom = 1.7;
inline constexpr double kZoomAnchorX = 0.55;
inline constexpr double kZoomAnchorY = 0.75;

// The first six words from 960 s on in the class's script (else Hinglish),
// pauses left out, fillers left out while they are cut.
QStringList captionWords(const Lecture &lecture, bool cutFillers);
// The class's duration, less its savings while fillers are cut.
double shownLength(const Lecture &lecture, bool cutFillers);
// Every section's start, in section order.
QList<double> chapters(const Lecture &lecture);
// The third feature card's detail: "2x" only at exactly 2.0, else "1.5x".
QString speedDetail(double speedUpFactor);
// The transcript footer's toasts.
QString captionsToast(CaptionScript script);
QString videoToast(bool cutFillers);

} // namespace FullVideo

// The mock picture: the class's board, zoomed about where the pen writes while
// smart edit is on with its two badges, and the still caption when burnt-in
// captions are on. Keeps 16:9.
class MockVideoArea : public QWidget {
    Q_OBJECT

public:
    MockVideoArea(BoardSketch sketch, QWidget *parent = nullptr);

    BoardSketch sketch() const { return sketch_; }
    void setSketch(BoardSketch sketch);
    bool isZoomed() const { return zoomed_; }
    void setZoomed(bool zoomed);
    // None: no caption layer.
    void setCaption(const std::optional<QStringList> &words);
    CaptionLine *captionLine() const { return caption_; }
    QWidget *badges() const { return badges_; }
    // The board's drawing transform at a size: a scale about the zoom anchor.
    static QTransform boardTransform(const QSizeF &size, bool zoomed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    BoardSketch sketch_;
    bool zoomed_ = true;
    QWidget *badges_;
    CaptionLine *caption_;
};

// The sample class's video tab: a mock player (board, badges, still caption,
// controls with the scrubber), the smart-edit summary and the transcript
// panel. It owns the mock position and switches; nothing is played or written.
class FullVideoTab : public QWidget {
    Q_OBJECT

public:
    FullVideoTab(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
                 QWidget *parent = nullptr);
    ~FullVideoTab() override;

    AppModel &model() const { return model_; }
    // Looked up afresh in the store; none once the store no longer holds it.
    std::optional<Lecture> lecture() const;

    double position() const { return position_; }
    void setPosition(double seconds);
    bool cutFillers() const { return cutFillers_; }
    void setCutFillers(bool on);
    bool smartEdit() const { return smartEdit_; }
    void setSmartEdit(bool on);
    bool isPlaying() const { return playing_; }
    // The play button's action: the flag only, the position never moves.
    void togglePlaying();

    // Parts, for the sheets and tests.
    SampleTranscriptPanel *transcriptPanel() const { return panel_; }
    Scrubber *scrubber() const { return scrubber_; }
    IconButton *playButton() const { return play_; }
    TextLabel *positionLabel() const { return positionText_; }
    TextLabel *lengthLabel() const { return lengthText_; }
    SegmentedPills *smartEditPills() const { return pills_; }
    MockVideoArea *videoArea() const { return video_; }
    QList<EditFeature *> features() const { return features_; }
    QWidget *summary() const { return summary_; }

    // Applies a pending refresh at once.
    void flush();

signals:
    void positionChanged(double seconds);
    void cutFillersChanged(bool on);
    void smartEditChanged(bool on);
    void playingChanged(bool playing);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPlayer();
    void fitPlayer();
    QWidget *buildControls();
    QWidget *buildSummary();
    void refresh();
    void showPosition();
    // The switch's change without moving the pills, which slide by themselves.
    void applySmartEdit(bool on);

    AppModel &model_;
    LectureStore &store_;
    QUuid lectureId_;
    double position_ = FullVideo::kStartPosition;
    bool cutFillers_ = true;
    bool smartEdit_ = true;
    bool playing_ = false;

    RefreshGate *gate_;
    QWidget *left_ = nullptr;
    QWidget *player_ = nullptr;
    QWidget *controls_ = nullptr;
    MockVideoArea *video_ = nullptr;
    IconButton *play_ = nullptr;
    TextLabel *positionText_ = nullptr;
    Scrubber *scrubber_ = nullptr;
    TextLabel *lengthText_ = nullptr;
    SegmentedPills *pills_ = nullptr;
    QWidget *summary_ = nullptr;
    QList<EditFeature *> features_;
    SampleTranscriptPanel *panel_ = nullptr;
};

} // namespace qs
