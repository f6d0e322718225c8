#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velorin::test {

// A program started by a test, with its standard output and error going to one
// file. Killed and reaped on destruction if it is still running.
class ChildProcess {
  public:
    // Runs arguments[0] with the arguments in directory; the variables named in
    // unset are removed from its environment.
    ChildProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                 const std::filesystem::path& output, const std::vector<std::string>& unset = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal);
    // The exit code (or 128 + the signal that ended it) once it has ended, or
    // nothing when it is still running after limit.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(20));
    std::string Output() const;
    // Waits until the output contains text; false when limit passes first.
    bool WaitForOutput(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    std::filesystem::path output_;
};

}  // namespace velorin::test
