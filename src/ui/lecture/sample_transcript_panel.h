#pragma once

#include "library/lecture.h"
#include "ui/kit/refresh_gate.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qs {

class FullVideoTab;
class InkSwitch;
class PrimaryButton;
class SecondaryButton;
class TextLabel;
class TranscriptParagraphView;

// A legend label, its text underlined dashed like the filler words it explains.
class LegendDot : public QWidget {
    Q_OBJECT

public:
    LegendDot(const QString &label, bool underline, QWidget *parent = nullptr);
    const QString &label() const { return label_; }
    bool underline() const { return underline_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    bool underline_;
};

// The transcript column of the sample video tab: legend, the paragraphs of the
// class's script (one painted widget each) following the tab's position, the
// "Cut fillers and long pauses" switch and two export buttons that only
// announce themselves. Everything it changes lives in the tab.
class SampleTranscriptPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 400;

    explicit SampleTranscriptPanel(FullVideoTab &tab, QWidget *parent = nullptr);

    // Shows the class's paragraphs, rebuilt only when they or the script change.
    void present(const Lecture &lecture);
    const std::vector<TranscriptParagraphView *> &paragraphs() const { return paragraphs_; }
    QScrollArea *scrollArea() const { return scroll_; }
    InkSwitch *cutFillersSwitch() const { return switch_; }
    TextLabel *savingsLabel() const { return savings_; }
    SecondaryButton *captionsButton() const { return srt_; }
    PrimaryButton *videoButton() const { return video_; }

private:
    struct Shown {
        CaptionScript script;
        QList<TranscriptParagraph> paragraphs;
        bool operator==(const Shown &) const = default;
    };
    QWidget *buildHeader();
    QWidget *buildFooter();
    void follow(double position);
    void exportCaptions();
    void exportVideo();

    FullVideoTab &tab_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *column_;
    std::vector<TranscriptParagraphView *> paragraphs_;
    Presented<Shown> shown_;
    InkSwitch *switch_ = nullptr;
    TextLabel *savings_ = nullptr;
    SecondaryButton *srt_ = nullptr;
    PrimaryButton *video_ = nullptr;
};

} // namespace qs
