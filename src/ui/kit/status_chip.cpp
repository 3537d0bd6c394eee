/*
 * Translates a status into what a chip shows: its text, a symbol or dot, and tints. content()
 * depends on nothing but the status, and both the constructor and setStatus() hand its result to
 * the base chip, so the stored status and the display change together.
 */
#include "ui/kit/status_chip.h"

#include "ui/kit/text.h"

namespace qs {

Chip::Content StatusChip::content(const Status &status)
{
    using Kind = Status::Kind;
    Content c;
    c.tone = Tone::neutral;
    // There is no default, so a compiler that warns about unhandled enum values can point out a
    // new Kind without a case.
    switch (status.kind) {
    case Kind::processing:
        // Just %1 is replaced and the last % stays as text: 40 gives "Processing 40%".
        c.text = status.percent ? QStringLiteral("Processing %1%").arg(*status.percent) : QStringLiteral("Processing");
        c.dot = Palette::accent();
        break;
    case Kind::reels:
        c.text = countNoun(status.count, QStringLiteral("reel"), QStringLiteral("reels"));
        c.symbol = Symbol::rectanglePortraitOnRectanglePortrait;
        break;
    case Kind::notesReady:
        c.text = QStringLiteral("Notes ready");
        c.symbol = Symbol::checkmarkCircleFill;
        c.iconTint = Palette::success();
        break;
    case Kind::videoReady:
        c.text = QStringLiteral("Video ready");
        c.symbol = Symbol::playRectangleFill;
        c.iconTint = Palette::success();
        break;
    case Kind::recorded:
        c.text = QStringLiteral("Recorded");
        c.symbol = Symbol::recordCircle;
        c.iconTint = Palette::success();
        break;
    case Kind::transcript:
        c.text = QStringLiteral("Transcript");
        c.symbol = Symbol::captionsBubble;
        break;
    case Kind::failed:
        c.text = QStringLiteral("Failed");
        c.symbol = Symbol::exclamationmarkTriangleFill;
        c.iconTint = Palette::danger();
        c.borderTint = Palette::danger();
        break;
    case Kind::basicNotes:
        c.text = QStringLiteral("Basic notes");
        c.symbol = Symbol::docText;
        break;
    case Kind::queued:
        c.text = QStringLiteral("Queued");
        c.symbol = Symbol::clock;
        break;
    }
    return c;
}

// content() is static, so it can be called before the base is constructed.
StatusChip::StatusChip(const Status &status, QWidget *parent) : Chip(content(status), parent), status_(status) {}

void StatusChip::setStatus(const Status &status)
{
    status_ = status;
    setContent(content(status));
}

} // namespace qs
