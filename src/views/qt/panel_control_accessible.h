#pragma once

namespace vantora {

// Makes assistive tools see each PanelControl through its own interface: a button that is
// insensitive while it cannot be pressed, not showing while it is hidden, focusable only while the
// keyboard can reach it, with one Press action that presses it wherever the pointer is. Qt Quick's
// own interface for items reports none of the first three and lists the Press action twice.
// Idempotent; PanelControl calls it as it is created.
void installPanelControlAccessibility();

} // namespace vantora
