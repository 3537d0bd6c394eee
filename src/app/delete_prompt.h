#pragma once

#include <QString>

namespace qs {

// The texts of one delete confirmation, beside its "Cancel" button.
struct DeletePrompt {
    QString title;   // the question
    QString message; // the explanation below it
    QString button;  // the destructive button's title

    bool operator==(const DeletePrompt &) const = default;
};

} // namespace qs
