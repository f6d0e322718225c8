#include "tests/client/state/client_driver.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <google/protobuf/util/json_util.h>
#include <imgui.h>

#include "engine/file.h"
#include "tests/support/drawn_items.h"

namespace velorin::test {

namespace {

namespace fs = std::filesystem;

void Push(SDL_Event event) {
    if (SDL_PushEvent(&event) < 0) {
        throw std::runtime_error(fmt::format("SDL_PushEvent failed: {}", SDL_GetError()));
    }
}

void PushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    Push(event);
}

void PushMouseButton(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    Push(event);
}

// Moves the pointer itself (the GUI reads it from SDL while the window has the
// focus) and tells the GUI by a motion event too (for when it has not).
void PushMouseMotion(glm::vec2 position) {
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
        SDL_WarpMouseInWindow(window, static_cast<int>(position.x), static_cast<int>(position.y));
    }
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = static_cast<Sint32>(position.x);
    event.motion.y = static_cast<Sint32>(position.y);
    Push(event);
}

DrawnText OnlyLine(const std::string& text) {
    std::vector<DrawnText> found;
    for (DrawnText& line : ReadDrawnTexts()) {
        if (line.text == text) found.push_back(std::move(line));
    }
    if (found.size() != 1) {
        throw std::runtime_error(
            fmt::format("\"{}\" was drawn {} times, not once.", text, found.size()));
    }
    return found.front();
}

std::vector<Step> ClickAt(const std::string& text, std::function<glm::vec2()> where) {
    // A window that has just appeared may still move into place (ImGui sizes
    // and centres a new dialog over its first frames): the text must stay put.
    auto last = std::make_shared<std::optional<glm::vec2>>();
    return {WaitFor(fmt::format("\"{}\" is shown and still", text),
                    [text, last] {
                        if (CountDrawn(text) != 1) return false;
                        const glm::vec2 now = OnlyLine(text).Centre();
                        const bool still = *last == now;
                        *last = now;
                        return still;
                    }),
            // A few pixels off first: the GUI lets the mouse hover again after
            // keyboard navigation only once it sees it move.
            Do(fmt::format("near \"{}\"", text),
               [where] { PushMouseMotion(where() + glm::vec2(3.0f, 2.0f)); }),
            // The pointer may still be moved by what came before (leaving the
            // relative mouse mode puts it back where it was, late on a busy
            // machine): the press waits until the GUI saw it on the text.
            // It must also hover a widget there, for two frames in a row: a press
            // in a frame that has not seen the hover is lost.
            WaitFor(fmt::format("the GUI sees the pointer on \"{}\"", text),
                    [where, steady = std::make_shared<int>(0)] {
                        const glm::vec2 target = where();
                        const ImVec2 seen = ImGui::GetIO().MousePos;
                        if (std::abs(seen.x - target.x) < 1.0f &&
                            std::abs(seen.y - target.y) < 1.0f && ImGui::IsAnyItemHovered()) {
                            return ++*steady >= 2;
                        }
                        *steady = 0;
                        PushMouseMotion(target);
                        return false;
                    }),
            Do(fmt::format("press on \"{}\"", text), [] { PushMouseButton(SDL_MOUSEBUTTONDOWN); }),
            Do(fmt::format("release on \"{}\"", text), [] { PushMouseButton(SDL_MOUSEBUTTONUP); }),
            // The next click starts only once the GUI has seen this one end.
            WaitFor(fmt::format("the GUI saw the release on \"{}\"", text),
                    [] { return !ImGui::IsMouseDown(ImGuiMouseButton_Left); })};
}

}  // namespace

GameDirectory::GameDirectory(const std::string& server_name) {
    const fs::path parameter_file =
        fs::absolute(vessa::file::FindFile("asset/json/client_parameter.json"));
    const fs::path json = parameter_file.parent_path();
    const fs::path asset = json.parent_path();
    parameter_ = vessa::file::LoadProtoFromJsonFile<proto::ClientParameter>(parameter_file);
    parameter_.set_server_name(server_name);

    const fs::path own_asset = directory_.Path() / "asset";
    fs::create_directories(own_asset / "json");
    for (const fs::directory_entry& entry : fs::directory_iterator(asset)) {
        if (entry.path().filename() == "json") continue;
        fs::create_directory_symlink(entry.path(), own_asset / entry.path().filename());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(json)) {
        if (entry.path().filename() == parameter_file.filename()) continue;
        fs::create_symlink(entry.path(), own_asset / "json" / entry.path().filename());
    }
    std::string text;
    google::protobuf::util::JsonPrintOptions options;
    options.add_whitespace = true;
    if (!google::protobuf::util::MessageToJsonString(parameter_, &text, options).ok()) {
        throw std::runtime_error("The client parameters do not print as JSON.");
    }
    directory_.WriteFile("asset/json/client_parameter.json", text);
}

ClientDriver::ClientDriver(const ClientOptions& options)
    : app_(std::make_unique<VelorinApp>(options)) {}

ClientOptions ClientDriver::SmallWindow() {
    ClientOptions options;
    options.size = {960, 540};
    options.desktop_full_screen = false;
    return options;
}

std::string ClientDriver::Play(const std::vector<Step>& steps, std::chrono::seconds limit) {
    std::size_t next = 0;
    bool acted = false;
    bool quitting = false;
    std::string failure;
    auto step_start = std::chrono::steady_clock::now();
    auto quit = [&quitting] {
        if (quitting) return;
        quitting = true;
        SDL_Event event{};
        event.type = SDL_QUIT;
        Push(event);
    };
    app_->Run([&] {
        if (quitting) return;
        while (next < steps.size()) {
            const Step& step = steps[next];
            if (step.act && !acted) {
                step.act();
                acted = true;
                return;  // done is asked from the next frame on
            }
            if (step.done && !step.done()) {
                if (step.may_hang && std::chrono::steady_clock::now() - step_start > limit) {
                    failure = fmt::format(
                        "step {} ({}) was not done within {} s; the last frame showed \"{}\"", next,
                        step.name, limit.count(), fmt::join(TextsOf(ReadDrawnTexts()), "\", \""));
                    quit();
                }
                return;
            }
            ++next;
            acted = false;
            step_start = std::chrono::steady_clock::now();
        }
        quit();
    });
    return failure;
}

Step WaitFor(const std::string& name, std::function<bool()> done) {
    return {name, nullptr, std::move(done)};
}

Step Frames(int count) {
    auto left = std::make_shared<int>(count);
    Step step = WaitFor(fmt::format("{} frames", count), [left] { return (*left)-- <= 0; });
    // The software rasteriser draws the heaviest worlds at a frame in several
    // seconds on a busy machine: how fast the frames come is for the benchmarks.
    step.may_hang = false;
    return step;
}

Step Do(const std::string& name, std::function<void()> act) {
    return {name, std::move(act), [] { return true; }};
}

std::vector<Step> PressKey(SDL_Keycode key) {
    const std::string name = SDL_GetKeyName(key);
    return {Do("press " + name, [key] { PushKey(SDL_KEYDOWN, key); }),
            Do("release " + name, [key] { PushKey(SDL_KEYUP, key); })};
}

std::vector<Step> ClickText(const std::string& text) {
    return ClickAt(text, [text] { return OnlyLine(text).Centre(); });
}

std::vector<Step> ClickBeside(const std::string& text, float offset) {
    return ClickAt(text, [text, offset] {
        const DrawnText line = OnlyLine(text);
        return glm::vec2(line.min.x + offset, line.Centre().y);
    });
}

Step TypeText(const std::string& text) {
    return Do("type " + text, [text] {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        if (text.size() >= sizeof(event.text.text)) {
            throw std::invalid_argument("Text input events carry at most 31 bytes.");
        }
        std::memcpy(event.text.text, text.c_str(), text.size() + 1);
        Push(event);
    });
}

int CountDrawn(const std::string& text) {
    int count = 0;
    for (const DrawnText& line : ReadDrawnTexts()) count += line.text == text ? 1 : 0;
    return count;
}

std::vector<Step> Script(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

}  // namespace velorin::test
