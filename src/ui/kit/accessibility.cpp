/*
 * Lets kit widgets tell assistive technology a role and value of their own. The setters store both
 * as dynamic properties on the widget; the factory makes a KitAccessibleWidget for widgets that
 * carry a role, and that interface reads the properties back whenever it is asked. Widgets without
 * a role are left to Qt.
 */
#include "ui/kit/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace qs {
namespace {

constexpr const char *kRoleProperty = "qsAccessibleRole";
constexpr const char *kValueProperty = "qsAccessibleValue";

QAccessible::Role qtRole(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::heading: return QAccessible::Heading;
    case AccessibleRole::staticText: return QAccessible::StaticText;
    case AccessibleRole::progress: return QAccessible::ProgressBar;
    case AccessibleRole::checkBox: return QAccessible::CheckBox;
    case AccessibleRole::selectableButton: return QAccessible::Button;
    // Group shares the final return with values outside the enumerators.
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
    QString text(QAccessible::Text t) const override
    {
        // Only the value is taken from the kit's property; name, description and the rest stay
        // with Qt.
        if (t == QAccessible::Value)
            return widget()->property(kValueProperty).toString();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto kitRole = AccessibleRole(widget()->property(kRoleProperty).toInt());
        if (kitRole == AccessibleRole::checkBox) {
            s.checkable = true;
            // The check state follows the value text, not the widget: it must be exactly “On”, so
            // “on” or an empty value reads as unchecked.
            s.checked = text(QAccessible::Value) == QLatin1String("On");
        } else if (kitRole == AccessibleRole::selectableButton) {
            const auto *button = qobject_cast<const QAbstractButton *>(widget());
            s.selectable = true;
            // A widget that isn't a button has no checked state and reads as not selected.
            s.selected = button && button->isChecked();
        }
        return s;
    }
    // Buttons among the kit's widgets can be pressed by assistive technology.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The kit's action is put in front of those Qt already lists: toggle for a check box,
        // press for other roles.
        if (qobject_cast<QAbstractButton *>(widget()))
            names.prepend(role() == QAccessible::CheckBox ? toggleAction() : pressAction());
        return names;
    }
    void doAction(const QString &name) override
    {
        auto *button = qobject_cast<QAbstractButton *>(widget());
        // Either name clicks the button, whichever one was listed. A disabled button falls through
        // to Qt's handling.
        if (button && button->isEnabled() && (name == pressAction() || name == toggleAction()))
            button->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Tests that the property exists, not that it is non-zero, because heading is stored as 0.
    // Returning null leaves the object to Qt's other factories.
    if (!widget || !widget->property(kRoleProperty).isValid())
        return nullptr;
    return new KitAccessibleWidget(widget);
}

} // namespace

void setAccessibleValue(QWidget *widget, const QString &value) { widget->setProperty(kValueProperty, value); }

void setAccessibleRole(QWidget *widget, AccessibleRole role)
{
    static std::once_flag installed;
    // The factory serves the whole process, so one installation covers widgets created later too.
    std::call_once(installed, [] { QAccessible::installFactory(kitFactory); });
    widget->setProperty(kRoleProperty, int(role));
}

} // namespace qs
