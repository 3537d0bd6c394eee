/*
 * Folds a log of input events into press-to-release spans in one pass, with at most one span open
 * at a time.
 */
#include "capture/stroke.h"

namespace qs {

std::vector<Stroke> strokes(const std::vector<InputEvent> &events)
{
    std::vector<Stroke> result;
    std::optional<Stroke> open;
    for (const InputEvent &event : events) {
        switch (event.type) {
        case InputEvent::Kind::down:
            // Downs at 1 and 2 followed by an up at 3 give one stroke from 1 to 3.
            if (open)
                open->end = event.t;
            else
                open = Stroke{event.t, event.t};
            break;
        case InputEvent::Kind::move:
            if (open)
                open->end = event.t;
            break;
        case InputEvent::Kind::up:
            // An up with no open stroke adds nothing.
            if (open) {
                open->end = event.t;
                result.push_back(*open);
                open.reset();
            }
            break;
        case InputEvent::Kind::scroll:
        case InputEvent::Kind::key:
            break;
        }
    }
    if (open)
        result.push_back(*open);
    return result;
}

} // namespace qs
