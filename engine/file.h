#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <google/protobuf/util/json_util.h>

namespace vessa::file {

// Finds an asset by trying the working directory and up to six of its parents,
// skipping any candidate whose normalised path lies in a build tree (contains
// "build" or "Build"). Returns the normalised path or throws when none qualifies.
std::filesystem::path FindFile(const std::filesystem::path& path);

// Parses JSON text in the protobuf JSON mapping; unknown fields are errors.
template <typename Message>
Message LoadProtoFromJsonString(const std::string& text) {
    Message message;
    const auto status = google::protobuf::util::JsonStringToMessage(
        text, &message, google::protobuf::util::JsonParseOptions{});
    if (!status.ok()) {
        throw std::runtime_error("Couldn't parse json status error: " +
                                 std::string(status.message()));
    }
    return message;
}

// Reads a whole JSON file into a message; an empty path gives the default message.
template <typename Message>
Message LoadProtoFromJsonFile(const std::filesystem::path& path) {
    if (path.empty()) {
        return Message{};
    }
    std::ifstream file(path.string());
    if (!file) {
        throw std::runtime_error("Couldn't open file: " + path.string());
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        // A directory opens on this platform but cannot be read.
        throw std::runtime_error("Couldn't open file: " + path.string());
    }
    return LoadProtoFromJsonString<Message>(text);
}

}  // namespace vessa::file
