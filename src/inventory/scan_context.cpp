#include "scan_context.h"

#include <cerrno>

namespace vantora {

void ScanContext::addWarningUnlessMissing(const std::string& path, const PosixError& error) {
    // A place that does not exist is simply not there to measure.
    if (error.code == ENOENT) return;
    addWarning(path, error);
}

void ScanContext::addWarning(const std::string& path, const PosixError& error) {
    warnings_.push_back(problemLine(path, error.description()));
}

} // namespace vantora
