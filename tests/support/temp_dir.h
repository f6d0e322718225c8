#pragma once

#include <filesystem>
#include <string>

namespace velorin::test {

// A fresh directory under the system's temporary directory, removed with its
// contents on destruction.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "velorin-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes text to a file below the directory, creating parent directories.
    std::filesystem::path WriteFile(const std::filesystem::path& relative,
                                    const std::string& text) const;

  private:
    std::filesystem::path path_;
};

// Changes the working directory for the lifetime of the object.
class ScopedWorkingDirectory {
  public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& path);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

// Reads a whole file as text.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace velorin::test
