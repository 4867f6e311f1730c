#include "tray_application.h"

#include <cstdio>

namespace vantora {

int runTrayApplication(int, char**) {
    // Interim until the panel views land: the tray application is assembled in the next commits.
    std::fputs("vantora: the tray application is not assembled yet; try `vantora scan`.\n", stderr);
    return 2;
}

} // namespace vantora
