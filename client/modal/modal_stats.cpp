/*
 * Builds the statistics table from the last list given to SetCharacters. Each frame DrawCallback
 * turns the characters into text cells, measures the columns and only then draws, since right
 * alignment needs the final widths. The colour column differs: its cell text serves for measuring
 * alone, while the mark is drawn from the character's colour, on whichever of two backgrounds
 * gives more contrast.
 */
#include "client/modal/modal_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

namespace velorin::modal {

namespace {

// The column order is shared by kHeaders, kRightAligned, kColorColumn and CellsOf; moving a column
// means changing all of them alike.
constexpr int kColumnCount = 6;
constexpr std::array<const char*, kColumnCount> kHeaders = {"Name",   "Color",    "Mass",
                                                            "Status", "Position", "Speed"};
// Mass, position and speed are numbers.
constexpr std::array<bool, kColumnCount> kRightAligned = {false, false, true, false, true, true};
constexpr int kColorColumn = 1;
constexpr const char* kColorMark = "(*)";

// The cell behind a colour mark too dark for the window's background.
const ImVec4 kLightCell(0.86f, 0.86f, 0.86f, 1.0f);

using Cells = std::array<std::string, kColumnCount>;

const char* StatusWord(proto::StatusEnum status) {
    switch (status) {
        case proto::STATUS_UNKNOWN:
            return "Unknown";
        case proto::STATUS_ON_GROUND:
            return "On ground";
        case proto::STATUS_JUMPING:
            return "Jumping";
        case proto::STATUS_LOADING:
            return "Loading";
        case proto::STATUS_DEAD:
            return "Dead";
        default:
            return "?";
    }
}

// Speed is the length of the velocity, its direction dropped: (3, 0, 4) shows as "5.00".
Cells CellsOf(const proto::Character& character) {
    const proto::Vector3& position = character.physic().position();
    const proto::Vector3& velocity = character.physic().position_dt();
    return {character.name(),
            kColorMark,
            fmt::format("{:.2f}", character.physic().mass()),
            StatusWord(character.status_enum()),
            fmt::format("({:.2f}, {:.2f}, {:.2f})", position.x(), position.y(), position.z()),
            fmt::format("{:.2f}", std::hypot(velocity.x(), velocity.y(), velocity.z()))};
}

ImVec4 ColorOf(const proto::Character& character) {
    return {static_cast<float>(character.color().x()), static_cast<float>(character.color().y()),
            static_cast<float>(character.color().z()), 1.0f};
}

// Relative luminance of a colour as the screen shows it (sRGB).
float Luminance(const ImVec4& colour) {
    // Undoes the sRGB curve for one channel: 0.5 becomes about 0.21, not half the light. The clamp
    // keeps channels outside 0 to 1 from pushing Contrast out of its range.
    const auto linear = [](float channel) {
        channel = std::clamp(channel, 0.0f, 1.0f);
        return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(colour.x) + 0.7152f * linear(colour.y) + 0.0722f * linear(colour.z);
}

// How well two colours stand apart, from 1 (not at all) to 21.
float Contrast(const ImVec4& one, const ImVec4& other) {
    const float a = Luminance(one);
    const float b = Luminance(other);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

// Moves the cursor so that text ends at the column's right edge, the column
// being width wide.
void AlignRight(int column, float width, const std::string& text) {
    if (!kRightAligned[column]) return;
    // A text 30 wide in a column 50 wide moves 20 to the right; one that fills the column stays
    // put.
    const float indent = width - ImGui::CalcTextSize(text.c_str()).x;
    if (indent > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
}

void DrawColorMark(const ImVec4& colour) {
    const ImVec4& window = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    // The light cell's luminance is about 0.71. On a black window a black mark scores 15.2 there
    // against 1 and gets the cell; a white mark scores 1.4 against 21 and keeps the window's
    // background, as does a tie.
    if (Contrast(colour, kLightCell) > Contrast(colour, window)) {
        ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, ImGui::GetColorU32(kLightCell));
    }
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(kColorMark);
    ImGui::PopStyleColor();
}

}  // namespace

ModalStats::ModalStats(const std::string& name, StatisticsRecord& record)
    : ModalWindow(name), record_(&record) {}

void ModalStats::SetCharacters(std::vector<proto::Character> characters) {
    characters_ = std::move(characters);
}

bool ModalStats::DrawCallback() {
    std::vector<Cells> rows;
    rows.reserve(characters_.size());
    for (const proto::Character& character : characters_) rows.push_back(CellsOf(character));
    // Each column as wide as its widest text, so that right-aligned cells
    // line up and the column still fits its content.
    std::array<float, kColumnCount> widths{};
    // The header counts too, so no column is narrower than its title, and without characters the
    // titles alone set the widths.
    for (int column = 0; column < kColumnCount; ++column) {
        widths[column] = ImGui::CalcTextSize(kHeaders[column]).x;
        for (const Cells& cells : rows) {
            widths[column] = std::max(widths[column], ImGui::CalcTextSize(cells[column].c_str()).x);
        }
    }

    constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                       ImGuiTableFlags_SizingFixedFit |
                                       ImGuiTableFlags_NoHostExtendX;
    if (ImGui::BeginTable("characters", kColumnCount, kFlags)) {
        for (const char* header : kHeaders) ImGui::TableSetupColumn(header);
        // The header row is built cell by cell, because TableHeadersRow would leave no chance to
        // align each title.
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
        for (int column = 0; column < kColumnCount; ++column) {
            ImGui::TableSetColumnIndex(column);
            AlignRight(column, widths[column], kHeaders[column]);
            ImGui::TableHeader(kHeaders[column]);
        }
        for (std::size_t row = 0; row < rows.size(); ++row) {
            ImGui::TableNextRow();
            for (int column = 0; column < kColumnCount; ++column) {
                ImGui::TableSetColumnIndex(column);
                if (column == kColorColumn) {
                    // rows was filled from characters_ in this same call, so one index fits both.
                    DrawColorMark(ColorOf(characters_[row]));
                    continue;
                }
                AlignRight(column, widths[column], rows[row][column]);
                ImGui::TextUnformatted(rows[row][column].c_str());
            }
        }
        ImGui::EndTable();
    }

    if (record_->show_close && ImGui::Button("Close")) {
        record_->result = MODAL_RESULT_CONFIRM;
        Finish();
    }
    return true;
}

}  // namespace velorin::modal
