#include "inventory/scan_context.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(ScanContext, RecordsEveryFailureButAMissingItemAsPathColonDescription) {
    ScanContext context("/home/a");
    for (int code : {ENOENT, EACCES, ENOTDIR, ELOOP, EIO})
        context.addWarningUnlessMissing("/x", PosixError::fromCode(code));
    context.addWarning("/y", PosixError::fromCode(ENOENT)); // the walk's own lines filter nothing

    EXPECT_EQ(context.warnings(), (std::vector<std::string>{
                                      "/x: Permission denied",
                                      "/x: Not a directory",
                                      "/x: Too many levels of symbolic links",
                                      "/x: Input/output error",
                                      "/y: No such file or directory",
                                  }));
}

TEST(CacheItem, IdentityIgnoresDotComponentsAndDoubledSeparators) {
    const CacheItem plain{"Cache", "/Users/a/Library/Caches/Adobe/Cache", 1};
    for (const char* path : {"/Users/a/Library/Caches/./Adobe/Cache", "/Users/a/Library//Caches/Adobe/Cache",
                             "/Users/a/Library/Caches/Adobe/Cache/"})
        EXPECT_EQ(CacheItem({"Cache", path, 1}).id(), plain.id()) << path;
    EXPECT_NE(CacheItem({"Cache", "/Users/a/Library/Caches/Adobe/Cache2", 1}).id(), plain.id());
}

} // namespace
} // namespace vantora
