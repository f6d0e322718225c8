#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vessa::file {

// Scalar types a PLY property (or a list's count and items) can have.
enum class PlyType { INT8, UINT8, INT16, UINT16, INT32, UINT32, FLOAT32, FLOAT64 };

// One property of an element. Scalar properties keep one value per element
// item in values; list properties keep the items of every list back to back in
// values, with list_offsets[i]..list_offsets[i + 1] delimiting the list of item i.
// Values are held as double, which is exact for every PLY type.
struct PlyProperty {
    std::string name;
    PlyType type = PlyType::FLOAT32;
    bool is_list = false;
    PlyType count_type = PlyType::UINT8;
    std::vector<double> values;
    std::vector<std::size_t> list_offsets;
};

struct PlyElement {
    std::string name;
    std::size_t count = 0;
    std::vector<PlyProperty> properties;

    // Null when the element has no property of that name.
    const PlyProperty* FindProperty(std::string_view property_name) const;
};

// Reads ASCII and binary (little- and big-endian) PLY files. Every read is
// bounds-checked: a truncated or malformed file throws std::runtime_error with a
// message starting "PLY: ", and never reads past the end of the data.
class PlyReader {
  public:
    explicit PlyReader(const std::filesystem::path& path);
    // Parses PLY content already in memory.
    static PlyReader FromData(std::string data);

    const std::vector<PlyElement>& GetElements() const { return elements_; }
    bool HasElement(std::string_view name) const;
    // Throws when the file has no element of that name.
    const PlyElement& GetElement(std::string_view name) const;

    // The lists of the element "face", from its property "vertex_indices" or
    // else "vertex_index", in file order. Throws when there is no such list.
    std::vector<std::vector<std::uint32_t>> GetFaceIndices() const;

  private:
    PlyReader() = default;
    void Parse(std::string_view data);

    std::vector<PlyElement> elements_;
};

}  // namespace vessa::file
