/*
 * Starts a program with posix_spawn, sends its output to a file and polls for its end. The
 * constructor builds the child's arguments, environment and file actions; the wait functions then
 * poll through WaitUntil, one on waitpid, the other on the file's text. Once WaitForExit has
 * reaped the child and set exit_code_, neither Signal nor the destructor uses the pid, which the
 * system may have given to another process.
 */
#include "tests/server/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/client/test_log.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace velorin::test {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::filesystem::path& directory,
                           const std::filesystem::path& output,
                           const std::vector<std::string>& unset)
    : output_(output) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        // The name is matched together with its '=', so unsetting HOME leaves HOMEPAGE=x in place.
        const bool removed = std::any_of(unset.begin(), unset.end(), [&](const std::string& name) {
            return entry.rfind(name + "=", 0) == 0;
        });
        if (!removed) {
            envp.push_back(*variable);
        }
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order added: a relative output is opened before
    // the change of directory, so it is the file Output reads.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // PATH is not searched, and a relative arguments[0] is looked up from directory.
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    if (!exit_code_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Signal(int signal) {
    if (!exit_code_) {
        kill(pid_, signal);
    }
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil(
        [this] {
            int status = 0;
            if (!exit_code_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                // A child ended by SIGKILL (9) gives 137.
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return exit_code_.has_value();
        },
        limit);
    return exit_code_;
}

std::string ChildProcess::Output() const {
    return ReadFile(output_);
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
    return WaitUntil([&] { return Output().find(text) != std::string::npos; }, limit);
}

}  // namespace velorin::test
