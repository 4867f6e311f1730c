#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantora {

// A button of the panel (the pills and "clear all"): the QML around it draws it and handles the
// pointer; this part makes it a control for the keyboard and for assistive tools. Return and Space
// press it while it has the keyboard focus, a screen reader's Press action presses it wherever the
// pointer is, and either does nothing while the control is not pressable. A control that is not
// shown takes no keyboard focus and is reported as not showing.
class PanelControl : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Whether a press does something now; a control that is not is reported insensitive.
    Q_PROPERTY(bool pressable READ isPressable WRITE setPressable NOTIFY pressableChanged)
    // Whether the user can see the control: a row's pill stays in the scene while it is hidden, to
    // fade in and out.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)

public:
    explicit PanelControl(QQuickItem* parent = nullptr);

    bool isPressable() const { return pressable_; }
    void setPressable(bool pressable);
    bool isShown() const { return shown_; }
    void setShown(bool shown);
    // Whether the keyboard's Tab and the assistive tools' focus stop here now.
    bool isFocusable() const;

    // A deliberate press from the keyboard or an assistive tool; the pointer's clicks come through
    // the QML's own handling.
    Q_INVOKABLE void press();

signals:
    void pressableChanged();
    void shownChanged();
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void updateFocusability();

    bool pressable_ = true;
    bool shown_ = true;
};

} // namespace vantora
