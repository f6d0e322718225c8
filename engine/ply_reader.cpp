/*
 * Parses PLY data into elements whose properties hold their values in separate columns. The header
 * is read first and fills the list of elements with their types and counts; the body is then read
 * in that same order, since it carries no names or markers of its own. A value source hides
 * whether the body is text or binary and hands every number over as double. Lookups and face
 * extraction work on the finished columns. Errors leave through one helper that throws.
 */
#include "engine/ply_reader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <fmt/core.h>

namespace vessa::file {

namespace {

enum class Format { ASCII, BINARY_LITTLE_ENDIAN, BINARY_BIG_ENDIAN };

// Being noreturn, it lets functions such as ParseType and GetElement end in a call to it without a
// return value.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("PLY: " + what);
}

// Accepts the C-like names and the sized names as equals: "uchar" and "uint8" both give UINT8. The
// comparison is case-sensitive, and an unlisted name throws.
PlyType ParseType(std::string_view name) {
    struct Alias {
        std::string_view name;
        PlyType type;
    };
    static constexpr Alias kAliases[] = {
        {"char", PlyType::INT8},      {"int8", PlyType::INT8},       {"uchar", PlyType::UINT8},
        {"uint8", PlyType::UINT8},    {"short", PlyType::INT16},     {"int16", PlyType::INT16},
        {"ushort", PlyType::UINT16},  {"uint16", PlyType::UINT16},   {"int", PlyType::INT32},
        {"int32", PlyType::INT32},    {"uint", PlyType::UINT32},     {"uint32", PlyType::UINT32},
        {"float", PlyType::FLOAT32},  {"float32", PlyType::FLOAT32}, {"double", PlyType::FLOAT64},
        {"float64", PlyType::FLOAT64}};
    for (const auto& alias : kAliases) {
        if (alias.name == name) return alias.type;
    }
    Fail(fmt::format("unknown property type \"{}\".", name));
}

std::size_t SizeOf(PlyType type) {
    switch (type) {
        case PlyType::INT8:
        case PlyType::UINT8:
            return 1;
        case PlyType::INT16:
        case PlyType::UINT16:
            return 2;
        case PlyType::INT32:
        case PlyType::UINT32:
        case PlyType::FLOAT32:
            return 4;
        case PlyType::FLOAT64:
            return 8;
    }
    return 1;
}

bool IsInteger(PlyType type) {
    return type != PlyType::FLOAT32 && type != PlyType::FLOAT64;
}

// Runs of blanks count as one separator, and a blank line gives an empty result. The words are
// views into line, so they are valid only as long as the text behind it.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks bring the scan to the end with no word found; the test keeps an empty
        // word out of the result.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be a decimal number that fits: "12" gives 12, while "-1", "12x" and an
// overflowing number throw.
std::size_t ParseCount(std::string_view word) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        Fail(fmt::format("invalid element count \"{}\".", word));
    }
    return value;
}

// Reads values one at a time from the data that follows the header.
class ValueSource {
  public:
    // Keeps a view and not a copy, so the data must outlive this object.
    ValueSource(std::string_view data, Format format) : data_(data), format_(format) {}

    double Read(PlyType type) {
        return format_ == Format::ASCII ? ReadText(type) : ReadBinary(type);
    }

    // A double holds every 32-bit integer exactly, so the detour through Read loses nothing.
    // Signed count types can yield a negative length such as -1, which has to be refused before
    // the cast to an unsigned type.
    std::size_t ReadCount(PlyType type) {
        const double value = Read(type);
        // No PLY count type holds more than a 32-bit unsigned value.
        if (!IsInteger(type) || value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
            Fail("invalid list length.");
        }
        return static_cast<std::size_t>(value);
    }

    // Bytes left, and a lower bound of the bytes one value takes, to refuse
    // counts that cannot possibly fit before allocating for them.
    std::size_t Remaining() const { return data_.size() - position_; }
    // A text value takes at least one character whatever its type, so ASCII uses 1 even for a
    // double; binary sizes are exact.
    std::size_t MinimumSize(PlyType type) const {
        return format_ == Format::ASCII ? 1 : SizeOf(type);
    }

  private:
    // Line breaks are skipped like other white space, so the values of an item may span several
    // lines.
    double ReadText(PlyType type) {
        while (position_ < data_.size() &&
               std::isspace(static_cast<unsigned char>(data_[position_]))) {
            ++position_;
        }
        const std::size_t start = position_;
        while (position_ < data_.size() &&
               !std::isspace(static_cast<unsigned char>(data_[position_]))) {
            ++position_;
        }
        // An empty word here means that the data ran out, because the first loop stops either at
        // the end or at a visible character.
        if (start == position_) Fail("unexpected end of data.");
        const std::string word(data_.substr(start, position_ - start));
        double value = 0;
        // from_chars ignores the locale, so the decimal separator is a point on every system.
        // Comparing end with the end of the word refuses leftovers such as "1.5abc".
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size()) {
            Fail(fmt::format("invalid value \"{}\".", word));
        }
        // For an integer type "3" and "3.0" pass and "3.5" fails. The finite test is needed for
        // infinity, which equals its own truncation.
        if (IsInteger(type) && (!std::isfinite(value) || value != std::trunc(value))) {
            Fail(fmt::format("invalid integer \"{}\".", word));
        }
        return value;
    }

    double ReadBinary(PlyType type) {
        const std::size_t size = SizeOf(type);
        // position_ never exceeds the data size, so the subtraction cannot wrap around, and the
        // check comes before any byte is copied.
        if (size > data_.size() - position_) Fail("unexpected end of data.");
        unsigned char bytes[8];
        std::memcpy(bytes, data_.data() + position_, size);
        position_ += size;
        // True when the byte order of the data differs from that of the machine. On a
        // little-endian machine, the big-endian int32 bytes 00 00 01 00 are reversed to 00 01 00
        // 00 and decode to 256; little-endian data is left as it is.
        const bool swap =
            (format_ == Format::BINARY_BIG_ENDIAN) == (std::endian::native == std::endian::little);
        if (swap) std::reverse(bytes, bytes + size);
        switch (type) {
            case PlyType::INT8:
                return Decode<std::int8_t>(bytes);
            case PlyType::UINT8:
                return Decode<std::uint8_t>(bytes);
            case PlyType::INT16:
                return Decode<std::int16_t>(bytes);
            case PlyType::UINT16:
                return Decode<std::uint16_t>(bytes);
            case PlyType::INT32:
                return Decode<std::int32_t>(bytes);
            case PlyType::UINT32:
                return Decode<std::uint32_t>(bytes);
            case PlyType::FLOAT32:
                return Decode<float>(bytes);
            case PlyType::FLOAT64:
                return Decode<double>(bytes);
        }
        return 0;
    }

    // Copies the bytes into a T instead of casting the pointer, which would break the aliasing and
    // alignment rules of C++.
    template <typename T>
    static double Decode(const unsigned char* bytes) {
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return static_cast<double>(value);
    }

    std::string_view data_;
    Format format_;
    std::size_t position_ = 0;
};

}  // namespace

// Returns the first match as a pointer into properties, so changing that vector may invalidate it.
const PlyProperty* PlyElement::FindProperty(std::string_view property_name) const {
    for (const auto& property : properties) {
        if (property.name == property_name) return &property;
    }
    return nullptr;
}

PlyReader::PlyReader(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) Fail(fmt::format("could not open file \"{}\".", path.string()));
    // The content can be local because Parse copies names and values into elements_ and keeps no
    // view of it.
    const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Parse(data);
}

PlyReader PlyReader::FromData(std::string data) {
    PlyReader reader;
    reader.Parse(data);
    return reader;
}

bool PlyReader::HasElement(std::string_view name) const {
    return std::any_of(elements_.begin(), elements_.end(),
                       [&](const PlyElement& element) { return element.name == name; });
}

const PlyElement& PlyReader::GetElement(std::string_view name) const {
    for (const auto& element : elements_) {
        if (element.name == name) return element;
    }
    Fail(fmt::format("no element named \"{}\".", name));
}

// Cuts the flat value column into one vector per face: offsets {0, 3, 7} give a triangle from
// values 0 to 2 and a quad from values 3 to 6.
std::vector<std::vector<std::uint32_t>> PlyReader::GetFaceIndices() const {
    const PlyElement& face = GetElement("face");
    const PlyProperty* list = face.FindProperty("vertex_indices");
    if (!list) list = face.FindProperty("vertex_index");
    if (!list || !list->is_list) {
        Fail("the element \"face\" has no list \"vertex_indices\" or \"vertex_index\".");
    }
    std::vector<std::vector<std::uint32_t>> faces;
    faces.reserve(face.count);
    // Written as i + 1 < size because a file with zero faces leaves list_offsets empty, where
    // size() - 1 would wrap to a huge number.
    for (std::size_t i = 0; i + 1 < list->list_offsets.size(); ++i) {
        std::vector<std::uint32_t> indices;
        for (std::size_t j = list->list_offsets[i]; j < list->list_offsets[i + 1]; ++j) {
            const double value = list->values[j];
            // The column holds doubles and its type may be signed, so the range is checked before
            // the cast; an index of -1 throws.
            if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
                Fail(fmt::format("invalid vertex index {}.", value));
            }
            indices.push_back(static_cast<std::uint32_t>(value));
        }
        faces.push_back(std::move(indices));
    }
    return faces;
}

// The order of elements_ and of their properties is the order of the values in the body, so
// neither may be rearranged before the body has been read.
void PlyReader::Parse(std::string_view data) {
    // Header: text lines up to "end_header".
    std::size_t position = 0;
    // Returns the next line without its "\n" or "\r\n" and moves position just past the line
    // break. After "end_header" position is therefore the first byte of the body, which matters
    // for binary data. A last line without a line break is accepted; asking for one more throws.
    auto next_line = [&]() -> std::string_view {
        if (position >= data.size()) Fail("missing \"end_header\".");
        const std::size_t end = data.find('\n', position);
        const std::size_t stop = end == std::string_view::npos ? data.size() : end;
        std::string_view line = data.substr(position, stop - position);
        position = end == std::string_view::npos ? data.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };

    if (next_line() != "ply") Fail("not a PLY file.");
    bool has_format = false;
    Format format = Format::ASCII;
    for (;;) {
        const std::string_view line = next_line();
        const auto words = SplitWords(line);
        if (words.empty() || words[0] == "comment" || words[0] == "obj_info") continue;
        if (words[0] == "end_header") break;
        if (words[0] == "format") {
            if (words.size() != 3) Fail("invalid format line.");
            if (words[1] == "ascii") {
                format = Format::ASCII;
            } else if (words[1] == "binary_little_endian") {
                format = Format::BINARY_LITTLE_ENDIAN;
            } else if (words[1] == "binary_big_endian") {
                format = Format::BINARY_BIG_ENDIAN;
            } else {
                Fail(fmt::format("unknown format \"{}\".", words[1]));
            }
            has_format = true;
        } else if (words[0] == "element") {
            if (words.size() != 3) Fail("invalid element line.");
            // Starts with no properties; the property lines that follow are added to the element
            // declared last.
            elements_.push_back({std::string(words[1]), ParseCount(words[2]), {}});
        } else if (words[0] == "property") {
            if (elements_.empty()) Fail("property before any element.");
            PlyProperty property;
            if (words.size() == 5 && words[1] == "list") {
                property.is_list = true;
                property.count_type = ParseType(words[2]);
                if (!IsInteger(property.count_type)) Fail("list length must be an integer type.");
                property.type = ParseType(words[3]);
                property.name = std::string(words[4]);
            } else if (words.size() == 3) {
                property.type = ParseType(words[1]);
                property.name = std::string(words[2]);
            } else {
                Fail("invalid property line.");
            }
            elements_.back().properties.push_back(std::move(property));
        } else {
            Fail(fmt::format("unknown header line \"{}\".", line));
        }
    }
    // Checked after the loop because the format line may stand anywhere in the header.
    if (!has_format) Fail("missing format line.");

    ValueSource source(data.substr(position), format);
    for (auto& element : elements_) {
        if (element.properties.empty()) continue;  // nothing to read, however large the count
        // Never reserve more items than the remaining data could hold.
        std::size_t item_size = 0;
        // A list contributes only its count, since it may be empty, which keeps the sum a lower
        // bound for an item.
        for (const auto& property : element.properties) {
            item_size += source.MinimumSize(property.is_list ? property.count_type : property.type);
        }
        // item_size is at least 1 because elements without properties were skipped above. With
        // three float properties in binary, an item takes 12 bytes, so a declared count of 1000000
        // with 120 bytes left reserves room for 10 items.
        const std::size_t reserve = std::min(element.count, source.Remaining() / item_size);
        for (auto& property : element.properties) {
            property.values.reserve(reserve);
            if (property.is_list) property.list_offsets.reserve(reserve + 1);
        }
        // The body stores items one after another, each with its properties in header order, so
        // the property loop must be the inner one. The values are spread over the property columns
        // on the way.
        for (std::size_t item = 0; item < element.count; ++item) {
            for (auto& property : element.properties) {
                if (!property.is_list) {
                    property.values.push_back(source.Read(property.type));
                    continue;
                }
                // The leading 0 gives item i the range from offset i to offset i + 1: lists of 3
                // and 4 items produce {0, 3, 7}.
                if (property.list_offsets.empty()) property.list_offsets.push_back(0);
                const std::size_t length = source.ReadCount(property.count_type);
                // Dividing the remaining bytes avoids the overflow that multiplying length by the
                // size could cause. With 8 bytes left, a binary float list may have at most 2
                // items.
                if (length > source.Remaining() / source.MinimumSize(property.type)) {
                    Fail("unexpected end of data.");
                }
                for (std::size_t k = 0; k < length; ++k)
                    property.values.push_back(source.Read(property.type));
                property.list_offsets.push_back(property.values.size());
            }
        }
    }
}

}  // namespace vessa::file
