/*
 * Supplies the accessibility interface for panel controls through a factory registered with Qt.
 * The interface stores no state: every query reads the live control, so answers follow its flags
 * and window at once. Names and descriptions come from the attached object QML creates, while
 * actions go back to the control, whose own checks decide whether a press counts.
 */
#include "views/qt/panel_control_accessible.h"

#include "views/qt/panel_control.h"

#include <QAccessibleObject>
#include <QQuickWindow>

namespace vantora {
namespace {

class PanelControlAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit PanelControlAccessible(PanelControl* control) : QAccessibleObject(control) {}

    // The cast is sound because the constructor accepts nothing but a PanelControl.
    PanelControl* control() const { return static_cast<PanelControl*>(object()); }

    QWindow* window() const override { return control()->window(); }

    // The nearest accessible item above, or the window for an item at the top of the scene.
    QAccessibleInterface* parent() const override {
        QQuickWindow* window = control()->window();
        for (QQuickItem* above = control()->parentItem(); above; above = above->parentItem()) {
            // The content item is the scene's invisible root; stopping there makes a top-level
            // control report the window itself as its parent.
            if (window && above == window->contentItem()) break;
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(above)) return found;
        }
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    // The control is a leaf: items nested in it are not exposed through this interface.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::Role role() const override { return QAccessible::Button; }

    // What the QML gave its Accessible attached properties.
    QString text(QAccessible::Text kind) const override {
        const QObject* attached = accessibleAttached();
        if (!attached) return {};
        switch (kind) {
        case QAccessible::Name: return attached->property("name").toString();
        case QAccessible::Description: return attached->property("description").toString();
        default: return {};
        }
    }

    QAccessible::State state() const override {
        const PanelControl* item = control();
        // All four must hold. A row's faded-out pill is still visible to Qt Quick, so only
        // `isShown()` makes it report as invisible.
        const bool onScreen = item->window() && item->window()->isVisible() && item->isVisible() && item->isShown();
        QAccessible::State state;
        state.invisible = !onScreen;
        state.offscreen = !onScreen;
        state.disabled = !item->isPressable();
        state.focusable = item->isFocusable();
        state.focused = item->hasActiveFocus();
        return state;
    }

    QRect rect() const override {
        const PanelControl* item = control();
        if (!item->window()) return {};
        // Scene coordinates are relative to the window, so a control at (10, 20) in a window whose
        // content starts at (100, 200) on screen is reported at (110, 220).
        const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(item->window()->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // With two base classes the action part has its own address, so the cast must come before
        // the conversion to `void*`.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        // Press stays listed while the control is insensitive; focus is offered only when it would
        // be accepted, and `doAction` checks that again because the state may have changed since.
        if (control()->isFocusable()) names << setFocusAction();
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            control()->press();
        else if (name == setFocusAction() && control()->isFocusable())
            control()->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Qt Quick keeps an item's Accessible attached properties in a child object of that item.
    QObject* accessibleAttached() const {
        // Matching by class name avoids needing Qt's private header for the attached type.
        for (QObject* child : object()->children())
            if (child->inherits("QQuickAccessibleAttached")) return child;
        return nullptr;
    }
};

QAccessibleInterface* panelControlInterface(const QString&, QObject* object) {
    // Null tells Qt to go on to the next factory, so other items keep their usual interface.
    if (auto* control = qobject_cast<PanelControl*>(object)) return new PanelControlAccessible(control);
    return nullptr;
}

} // namespace

void installPanelControlAccessibility() {
    // Qt asks the factories installed last first, so this one comes before Qt Quick's own.
    static const bool installed = [] {
        // The static's initialiser runs once per process, so creating many controls still
        // registers one factory.
        QAccessible::installFactory(&panelControlInterface);
        return true;
    }();
    (void)installed;
}

} // namespace vantora
