/*
 * Checks a filter made of name patterns in three steps: whether a bare name matches, whether a
 * walked entry is one of its files, and whether a problem met on a walk may have hidden such a
 * file. The later two answers depend on the name as well as on kind, folder or failure.
 */
#include "platform/file_name_filter.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

const FileNameFilter kScratch{{"Photoshop Temp*", "~PST*.tmp"}};

TEST(FileNameFilter, MatchesWholeNamesWithStarsAndAnyCaseOfLetters) {
    const struct Case {
        std::string name;
        bool matches;
    } cases[] = {
        {"Photoshop Temp", true},
        {"Photoshop Temp1234567", true},
        {"photoshop tEMP99", true},
        {"~PST1.tmp", true},
        {"~pst0042.TMP", true},
        {"~PST.tmp", true},
        {"~PST1.tmp.tmp", true},
        {"~PST1.tmpx", false},
        {"PST1.tmp", false},
        {"x~PST1.tmp", false},
        {"Photoshop Tem", false},
        {" Photoshop Temp1", false},
        {"Photoshop\xc3\xa9 Temp", false},
        {"", false},
        {std::string("~PST\0.tmp", 9), true}, // whatever the bytes between
        {std::string(4000, '~') + "PST.tmp", false},
    };
    // "~PST1.tmp.tmp" needs the star to stretch over the first ".tmp"; stopping at the nearest one
    // would refuse it.
    for (const auto& c : cases) EXPECT_EQ(kScratch.matches(c.name), c.matches) << c.name;
    // Without a final c there is no match, but trying each split of the 5,000 a's and 5,000 b's
    // would take some 25 million attempts.
    EXPECT_FALSE(FileNameFilter{{"a*b*c"}}.matches(std::string(5000, 'a') + std::string(5000, 'b')));
    EXPECT_TRUE(FileNameFilter{{"a*b*c"}}.matches(std::string(5000, 'a') + std::string(5000, 'b') + "c"));
}

WalkEntry entry(std::string_view name, EntryKind kind, std::size_t folder) {
    return {"/t", name, kind, 0, 0, 0, 0, folder, 0, 0};
}

// Only regular files directly in the folder: a link, fifo or folder under such a name is none.
TEST(FileNameFilter, SelectsRegularFilesDirectlyInTheFolderOnly) {
    // Folder 0 is the filtered folder itself; the 3 further down stands for one below it.
    EXPECT_TRUE(kScratch.selects(entry("~PST1.tmp", EntryKind::regularFile, 0)));
    EXPECT_FALSE(kScratch.selects(entry("~PST1.tmp", EntryKind::symbolicLink, 0)));
    EXPECT_FALSE(kScratch.selects(entry("Photoshop Temp1", EntryKind::other, 0)));
    EXPECT_FALSE(kScratch.selects(entry("Photoshop Temp1", EntryKind::directory, 0)));
    EXPECT_FALSE(kScratch.selects(entry("~PST1.tmp", EntryKind::regularFile, 3)));
    EXPECT_FALSE(kScratch.selects(entry("notes.txt", EntryKind::regularFile, 0)));
    EXPECT_TRUE(FileNameFilter{}.isWholeFolder());
    EXPECT_FALSE(kScratch.isWholeFolder());
}

TEST(FileNameFilter, ConcernsOnlyProblemsThatMayHideOneOfItsFiles) {
    const PosixError denied = PosixError::fromCode(EACCES);
    const struct Case {
        WalkProblem problem;
        bool concerns;
    } cases[] = {
        {{"/t", denied, WalkFailure::openDirectory, 0, 0}, true},
        {{"/t", denied, WalkFailure::readDirectory, 0, 0}, true},
        {{"/t/~PST7.tmp", denied, WalkFailure::readEntry, 0, 0}, true},
        {{"/t/other.log", denied, WalkFailure::readEntry, 0, 0}, false},
        {{"/t/Photoshop Temp mount", PosixError::fromCode(EXDEV), WalkFailure::otherMount, 0, 0}, false},
        {{"/t/sub", denied, WalkFailure::openDirectory, 0, 2}, false},
        {{"/t/sub/~PST7.tmp", denied, WalkFailure::readEntry, 0, 2}, false},
    };
    // A mount under a fitting name is no concern, as what lies there is a folder and not a regular
    // file. The fitting name with a final 2 lies in a subfolder, where the filter selects nothing.
    for (const auto& c : cases) EXPECT_EQ(kScratch.concerns(c.problem), c.concerns) << c.problem.path;
}

} // namespace
} // namespace vantora
