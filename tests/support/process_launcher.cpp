/*
 * Starts child programs with posix_spawn and reaps them with waitpid, retrying when a signal
 * interrupts the wait. File actions set up the child's standard streams before its program runs,
 * and the argument strings are borrowed from the caller for the call. Output is either captured
 * through a pipe or discarded in favour of a plain success flag, while ChildHoldingFile ties a
 * sleeping child to an object's lifetime.
 */
#include "process_launcher.h"

#include "platform/owned_descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantora {
namespace {

// Owns the list of file actions, so early returns destroy it too.
struct SpawnActions {
    posix_spawn_file_actions_t actions{};
    SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
};

// The argument vector of `command`, pointing into it.
std::vector<char*> argumentVector(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    // The pointers hold only while `command` lives unchanged. The cast is needed because the spawn
    // calls take pointers to non-const characters.
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS, not an exit code.
int exitStatusOf(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

PosixResult<std::string> runProcessCapturingOutput(const std::string& executable,
                                                   const std::vector<std::string>& arguments) {
    // Close-on-exec drops both pipe ends in the child; the copy that dup2 makes on standard output
    // lacks the flag and survives.
    PosixResult<PipeEnds> output = openPipe(O_CLOEXEC);
    if (!output) return std::unexpected(output.error());

    SpawnActions spawn;
    ::posix_spawn_file_actions_adddup2(&spawn.actions, output->write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> command{executable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentVector(command);
    pid_t child = 0;
    const int spawnError = ::posix_spawn(&child, executable.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    output->write.reset(-1); // only the child writes; the read below ends when it closes its copy
    if (spawnError != 0) return std::unexpected(PosixError::fromCode(spawnError));

    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(output->read.get(), buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, std::size_t(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    // Reaped only after the output is drained: a child blocked on a full pipe would never exit, so
    // waiting first could hang.
    exitStatusOf(child);
    return text;
}

bool runQuietly(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    SpawnActions spawn;
    ::posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argumentVector(command);
    pid_t child = 0;
    // The spawn call returns an error number, so nonzero means there is no child to wait for.
    if (::posix_spawnp(&child, argv.front(), &spawn.actions, nullptr, argv.data(), environ) != 0) return false;
    const int status = exitStatusOf(child);
    // A child killed by a signal has no exit status, hence the WIFEXITED check first.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildHoldingFile::ChildHoldingFile(const std::string& path) {
    SpawnActions spawn;
    ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, path.c_str(), O_RDONLY, 0);
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    // The file is open once the call returns: the child opens it before it runs the program.
    pid_t child = 0;
    if (::posix_spawnp(&child, sleep, &spawn.actions, nullptr, argv, environ) == 0) pid_ = child;
}

ChildHoldingFile::~ChildHoldingFile() {
    // After a failed start `pid_` is still -1, which kill() would take as every process it may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace vantora
