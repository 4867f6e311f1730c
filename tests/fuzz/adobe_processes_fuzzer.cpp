// One process's /proc record: the command is argv[0] alone, whatever the arguments after it, and
// the resident size scales with the page size.
#include "fuzz_check.h"
#include "inventory/adobe_processes.h"
#include "platform/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace std::string_literals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The statm text is the input's first line, its line feed included; the cmdline is the rest.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view statm = input.substr(0, newline == std::string_view::npos ? input.size() : newline + 1);
    const std::string_view cmdline = input.substr(statm.size());
    const std::string_view command = cmdline.substr(0, cmdline.find('\0'));

    const auto record = vantora::parseProcessRecord(cmdline, statm, 4096);
    if (record) {
        FUZZ_CHECK(!record->name.empty() && record->name == command);
        FUZZ_CHECK(vantora::isValidUtf8(record->name));
    }
    // The arguments after the command never matter.
    FUZZ_CHECK(vantora::parseProcessRecord(std::string(command) + "\0--argument\0Premiere Pro"s, statm, 4096) ==
               record);
    // Sizes are in pages: a page a quarter as large makes the size a quarter as large (and cannot
    // overflow where the larger one did not).
    if (record) {
        const auto smallPages = vantora::parseProcessRecord(cmdline, statm, 1024);
        FUZZ_CHECK(smallPages && smallPages->name == record->name && 4 * smallPages->rssKB == record->rssKB);
    }
    return 0;
}
