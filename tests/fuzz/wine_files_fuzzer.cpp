// The readers of Wine's and its front ends' files (user.reg, Bottles' data.yml, Lutris game
// configurations, desktop entries): what follows the part they read never changes their answer,
// and an answer is never empty.
#include "fuzz_check.h"
#include "inventory/wine_front_end_files.h"
#include "inventory/wine_registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Values of another key, after the text, are not the profile's.
    const auto folders = vantora::parseWineUserRegistry(input);
    FUZZ_CHECK(vantora::parseWineUserRegistry(
                   input + "\n[Other]\n\"AppData\"=\"C:\\\\x\"\n\"Local AppData\"=\"x\"\n\"TEMP\"=\"C:\\\\t\"\n") ==
               folders);
    // However its variables nest or repeat, TEMP stays within what Windows keeps.
    if (folders.temp) FUZZ_CHECK(!folders.temp->empty() && folders.temp->size() <= 32767);

    const auto prefix = vantora::desktopEntryWinePrefix(input);
    FUZZ_CHECK(!prefix || !prefix->empty());
    FUZZ_CHECK(vantora::desktopEntryWinePrefix(input + "\n[Desktop Action x]\nExec=env WINEPREFIX=/x wine\n") ==
               prefix);

    const auto game = vantora::lutrisGamePrefix(input);
    FUZZ_CHECK(!game || !game->empty());
    FUZZ_CHECK(vantora::lutrisGamePrefix(input + "\nsystem:\n  prefix: /x\n") == game);

    const auto bottles = vantora::bottlesCustomPath(input);
    FUZZ_CHECK(!bottles || !bottles->empty());
    if (bottles) FUZZ_CHECK(vantora::bottlesCustomPath(input + "\ncustom_bottles_path: /x\n") == bottles);
    return 0;
}
