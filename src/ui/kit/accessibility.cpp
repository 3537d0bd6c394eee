#include "ui/kit/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace qs {
namespace {

constexpr const char *kRoleProperty = "qsAccessibleRole";

QAccessible::Role qtRole(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::heading: return QAccessible::Heading;
    case AccessibleRole::staticText: return QAccessible::StaticText;
    case AccessibleRole::group: break;
    }
    return QAccessible::Grouping;
}

// Reads the role on every ask, so a widget may change it after its interface exists.
class KitAccessibleWidget : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::Role role() const override
    {
        return qtRole(AccessibleRole(widget()->property(kRoleProperty).toInt()));
    }
};

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->property(kRoleProperty).isValid())
        return nullptr;
    return new KitAccessibleWidget(widget);
}

} // namespace

void setAccessibleRole(QWidget *widget, AccessibleRole role)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(kitFactory); });
    widget->setProperty(kRoleProperty, int(role));
}

} // namespace qs
