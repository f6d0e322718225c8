/*
 * Resolves a relative asset path by climbing from the working directory, nearest directory first.
 */
#include "engine/file.h"

#include <fmt/core.h>

namespace vessa::file {

namespace {

constexpr int kMaxParentLevels = 6;

bool IsInBuildTree(const std::string& path) {
    return path.find("build") != std::string::npos || path.find("Build") != std::string::npos;
}

}  // namespace

std::filesystem::path FindFile(const std::filesystem::path& path) {
    const std::filesystem::path working_directory = std::filesystem::current_path();
    std::filesystem::path climb;
    for (int k = 0; k <= kMaxParentLevels; ++k) {
        // From /a/b the candidates for x are /a/b/x, then /a/b/../x, and so on.
        const std::filesystem::path candidate = working_directory / climb / path;
        climb /= "..";
        if (!std::filesystem::is_regular_file(candidate)) {
            continue;
        }
        // Normalising must precede the build check: /src/build/../x becomes /src/x and passes,
        // though its raw form contains "build".
        std::filesystem::path normalised = candidate.lexically_normal().make_preferred();
        if (IsInBuildTree(normalised.string())) {
            continue;
        }
        return normalised;
    }
    throw std::runtime_error(fmt::format("Could not find any element: [{}].", path.string()));
}

}  // namespace vessa::file
