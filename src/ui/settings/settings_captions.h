#pragma once

#include <QStringList>
#include <QWidget>

namespace qs {

class AppModel;
class InkSwitch;
class ScriptToggle;
class SegmentedPills;

// The caption over the recursion board, as the default script and the
// caption size would draw it.
class CaptionPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    explicit CaptionPreview(QWidget *parent = nullptr);

    void setCaption(const QStringList &words, double fontSize);
    const QStringList &words() const { return words_; }
    double fontSize() const { return fontSize_; }

    QSize sizeHint() const override { return QSize(480, kHeight); }
    QSize minimumSizeHint() const override { return QSize(120, kHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList words_;
    double fontSize_ = 26;
};

// The captions pane: default script, preview, caption size, burning in.
class CaptionSettings : public QWidget {
    Q_OBJECT
public:
    explicit CaptionSettings(AppModel &model, QWidget *parent = nullptr);

    ScriptToggle *scriptToggle() const { return script_; }
    CaptionPreview *preview() const { return preview_; }
    SegmentedPills *sizePills() const { return size_; }
    InkSwitch *burnInSwitch() const { return burnIn_; }

private:
    ScriptToggle *script_;
    CaptionPreview *preview_;
    SegmentedPills *size_;
    InkSwitch *burnIn_;
};

} // namespace qs
