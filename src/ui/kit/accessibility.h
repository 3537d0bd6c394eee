#pragma once

class QString;
class QWidget;

namespace qs {

// Roles the kit gives its widgets beyond what Qt infers: headings and single
// elements that hide their painted parts.
// A selectable button (an option, a tab) reads as selected while checked.
enum class AccessibleRole { heading, staticText, group, progress, checkBox, selectableButton };

// The value assistive technology reads for a kit widget ("On", "45 percent").
void setAccessibleValue(QWidget *widget, const QString &value);

// Marks a widget for the kit's accessibility factory (installed on first use).
// Call it first in a constructor: Qt keeps the interface it made for any
// accessibility event sent before.
void setAccessibleRole(QWidget *widget, AccessibleRole role);

} // namespace qs
