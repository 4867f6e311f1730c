// The settings reader on any file contents: it never throws and never keeps a refused address.
#include "backend/backend_origin.h"
#include "backend/settings.h"
#include "fuzz_check.h"
#include "input_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vantora::fuzz::InputFile file;
    const std::string& path = file.write(std::string_view(reinterpret_cast<const char*>(data), size));
    std::ostringstream problems;
    const vantora::Settings settings = vantora::readSettings(path, problems);

    // At most one problem line, and it names the file.
    const std::string report = problems.str();
    FUZZ_CHECK(std::ranges::count(report, '\n') <= 1);
    FUZZ_CHECK(report.empty() || (report.starts_with(path + ": ") && report.ends_with('\n')));

    for (const auto* value : {&settings.backendBaseURL, &settings.userId, &settings.updateFeedURL})
        FUZZ_CHECK(!*value || !(*value)->empty());
    // A kept backend address is already an origin: checking it again changes nothing.
    if (settings.backendBaseURL) {
        const auto again = vantora::backendOrigin(*settings.backendBaseURL);
        FUZZ_CHECK(again && *again == *settings.backendBaseURL);
    }
    return 0;
}
