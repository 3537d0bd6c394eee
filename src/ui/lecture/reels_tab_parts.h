#pragma once

class QHBoxLayout;
class QScrollArea;
class QWidget;

namespace qs {

class TextLabel;

// The page of a class too short for reels: the state card at the top, centred.
QWidget *makeVeryShortReelsPage(double duration);

// The head of a reels list: heading over subtitle; the tab adds its buttons
// to the layout after them.
struct ReelsListHead {
    QHBoxLayout *layout;
    TextLabel *heading;
    TextLabel *subtitle;
};
ReelsListHead makeReelsListHead();

// The reel columns side by side, scrolling; the tab fills row.
struct ReelsRow {
    QScrollArea *scroll;
    QHBoxLayout *row;
};
ReelsRow makeReelsRow();

} // namespace qs
