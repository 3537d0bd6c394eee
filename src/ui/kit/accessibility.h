#pragma once

class QWidget;

namespace qs {

// Roles the kit gives its widgets beyond what Qt infers: headings and single
// elements that hide their painted parts.
enum class AccessibleRole { heading, staticText, group };

// Marks a widget for the kit's accessibility factory (installed on first use).
void setAccessibleRole(QWidget *widget, AccessibleRole role);

} // namespace qs
