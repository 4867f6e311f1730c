/*
 * Keeps three things in step for a button: its own flags, its place in the Tab order and what
 * assistive tools have been told. Both setters store the new flag first, then announce it, then
 * re-evaluate focusability, and emit their signal last, so a listener that queries the control in
 * response reads the new value. Keyboard and assistive presses meet in `press()`, which holds the
 * pressable check.
 */
#include "views/qt/panel_control.h"

#include "views/qt/panel_control_accessible.h"

#include <QAccessible>
#include <QKeyEvent>

namespace vantora {

namespace {

// `changed` is a mask of the flags that differ, not their new values; a true bit means "read this
// one again".
void announceStateChange(QObject* control, QAccessible::State changed) {
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

PanelControl::PanelControl(QQuickItem* parent) : QQuickItem(parent) {
    installPanelControlAccessibility();
    setActiveFocusOnTab(isFocusable());
}

void PanelControl::setPressable(bool pressable) {
    if (pressable_ == pressable) return;
    pressable_ = pressable;
    QAccessible::State changed;
    changed.disabled = true;
    announceStateChange(this, changed);
    updateFocusability();
    emit pressableChanged();
}

void PanelControl::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    QAccessible::State changed;
    changed.invisible = true;
    changed.offscreen = true;
    announceStateChange(this, changed);
    updateFocusability();
    emit shownChanged();
}

bool PanelControl::isFocusable() const {
    return shown_ && pressable_ && isVisible();
}

void PanelControl::press() {
    if (pressable_) emit clicked();
}

void PanelControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // One press per stroke, however long the key is held.
        if (!event->isAutoRepeat()) press();
        // Accepted even for a repeat or an unpressable control, so the stroke does not travel on
        // to a parent item.
        event->accept();
        return;
    default: break;
    }
    QQuickItem::keyPressEvent(event);
}

void PanelControl::itemChange(ItemChange change, const ItemChangeData& value) {
    // Losing focus must be handled here too: a focused control that is hidden keeps its Tab stop
    // until this call removes it.
    if (change == ItemVisibleHasChanged || change == ItemActiveFocusHasChanged) updateFocusability();
    QQuickItem::itemChange(change, value);
}

void PanelControl::updateFocusability() {
    if (activeFocusOnTab() == isFocusable()) return;
    // Qt keeps the focused item in the Tab order; it leaves it once the focus has moved on.
    if (hasActiveFocus()) return;
    setActiveFocusOnTab(isFocusable());
    QAccessible::State changed;
    changed.focusable = true;
    announceStateChange(this, changed);
}

} // namespace vantora
