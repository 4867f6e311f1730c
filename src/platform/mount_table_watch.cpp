#include "mount_table_watch.h"

#include <fcntl.h>
#include <poll.h>

namespace vantora {

MountTableWatch::MountTableWatch() : table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

bool MountTableWatch::changedSinceLastCheck() {
    if (table_.get() < 0) return true;
    // The kernel flags the open table once per change, and clears the flag when a poll sees it.
    pollfd table{table_.get(), POLLPRI, 0};
    if (::poll(&table, 1, 0) < 0) return true;
    return (table.revents & (POLLPRI | POLLERR)) != 0;
}

} // namespace vantora
