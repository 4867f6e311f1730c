#include "inventory/adobe_processes.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace vantora {
namespace {

constexpr const char* kPremiere = "/Applications/Adobe Premiere Pro 2025/Adobe Premiere Pro "
                                  "2025.app/Contents/MacOS/Adobe Premiere Pro 2025";

TEST(AdobeProcesses, KeepsTheAdobeLinesOfTheListerOutput) {
    const std::string output = std::string("  RSS COMMAND\n"
                                           "    4 /sbin/init\n"
                                           "  524288 ") +
                               kPremiere +
                               "\n"
                               " 1024 /usr/local/bin/photoshop-tool\n"
                               " 2048 /opt/Adobe/Photoshop 2025/Photoshop --type=gpu\n"
                               "\t 300 /opt/After Effects/aerender -project x.aep \t\n"
                               "  301  Media Encoder with a leading space\n"
                               "  302\t/opt/x/InDesign Server\n"
                               " 12ab /opt/Adobe/x\n"
                               " -5 /opt/Adobe/x\n"
                               " +5 /opt/Adobe/x\n"
                               " 18446744073709551616 /opt/Adobe/too much\n"
                               " 18446744073709551615 /opt/Adobe/most\n"
                               " 303 adobe in lower case\n"
                               " 304 InDesign\n"
                               "   \n"
                               " 305\n";
    EXPECT_EQ(parseAdobeProcesses(output), (std::vector<ProcInfo>{
                                               {kPremiere, 524288},
                                               {"/opt/Adobe/Photoshop 2025/Photoshop --type=gpu", 2048},
                                               {"/opt/After Effects/aerender -project x.aep", 300},
                                               {" Media Encoder with a leading space", 301},
                                               {"/opt/Adobe/most", 18446744073709551615u},
                                               {"InDesign", 304},
                                           }));
}

TEST(AdobeProcesses, OutputThatIsNotUtf8GivesNothing) {
    for (const char* bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82"}) {
        const std::string output = std::string(" 100 /opt/Adobe/Premiere\n 200 /opt/x") + bad + "\n";
        EXPECT_TRUE(parseAdobeProcesses(output).empty());
    }
    EXPECT_EQ(parseAdobeProcesses(" 100 /opt/Adobe/Pr\xC3\xA9miere\n").size(), 1u);
}

TEST(AdobeProcesses, ALauncherFailureIsOneLogLineAndNoProcesses) {
    ::testing::internal::CaptureStderr();
    const auto processes =
        getAdobeProcesses([]() -> PosixResult<std::string> { return std::unexpected(PosixError::fromCode(ENOENT)); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[Vantora] Failed to get processes: No such file or directory\n");
    EXPECT_TRUE(processes.empty());

    EXPECT_EQ(getAdobeProcesses([] { return PosixResult<std::string>(" 7 /opt/Adobe/x\n"); }),
              (std::vector<ProcInfo>{{"/opt/Adobe/x", 7}}));
}

// This process's command line as "args" shows it: the arguments joined by spaces.
std::string ownCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (line.ends_with('\0')) line.pop_back();
    std::ranges::replace(line, '\0', ' ');
    return line;
}

TEST(AdobeProcesses, ThePsListingGivesEveryCommandWhole) {
    const auto output = listProcessesWithPs();
    ASSERT_TRUE(output.has_value()) << output.error().description();
    EXPECT_TRUE(output->substr(0, output->find('\n')).contains("RSS")) << "the header comes first";
    const std::string command = ownCommandLine();
    ASSERT_GT(command.size(), 15u); // longer than a short command name could be
    EXPECT_TRUE(output->contains(" " + command + "\n")) << command;
}

} // namespace
} // namespace vantora
