/*
 * Exercises image loading and saving through real PNG files in a temporary directory. Most tests
 * first write a tiny picture through Image and then read it back, either through Image again or
 * directly with stb to see the raw file order. Together they fix the row order in memory and on
 * disk, channel filling, the decoded element type and the error messages. The row order tests also
 * depend on stb's process-wide flip settings, so the order of loads, saves and resets in them
 * matters.
 */
#include "engine/image.h"

#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace vessa::file {
namespace {

using velorin::test::ErrorOf;

using velorin::test::TempDir;

// Image takes protobuf messages, so the bare enum value has to be wrapped.
proto::PixelElementSize Element(proto::PixelElementSize::Enum value) {
    proto::PixelElementSize element;
    element.set_value(value);
    return element;
}

proto::PixelStructure Structure(proto::PixelStructure::Enum value) {
    proto::PixelStructure structure;
    structure.set_value(value);
    return structure;
}

// Writes a PNG through Image: memory rows run bottom to top.
std::filesystem::path SavePng(const TempDir& dir, const std::string& name, glm::uvec2 size,
                              proto::PixelStructure::Enum structure,
                              std::vector<std::uint8_t>& pixels) {
    Image image(size, Element(proto::PixelElementSize::BYTE), Structure(structure));
    // Passes a raw pointer with no length, so the vector must hold width * height * channels bytes
    // for the given structure.
    image.SetData(pixels.data());
    const auto path = dir.Path() / name;
    image.SaveImageFile(path.string());
    return path;
}

class ImageTest : public testing::Test {
  protected:
    TempDir dir_;
};

TEST_F(ImageTest, SavedPngReadsBackIdentical) {
    // The 24 bytes run from 1 to 23 * 11 + 1 = 254, all different and without overflow, so any
    // swapped row, column or channel changes the comparison.
    std::vector<std::uint8_t> pixels(3 * 2 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 11 + 1);
    const auto path = SavePng(dir_, "round.png", {3, 2}, proto::PixelStructure::RGB_ALPHA, pixels);

    Image image(path, Element(proto::PixelElementSize::BYTE),
                Structure(proto::PixelStructure::RGB_ALPHA));
    EXPECT_EQ(image.GetSize(), glm::uvec2(3, 2));
    // Counts pixels, not bytes: 3 * 2 = 6, although the data takes 24 bytes.
    EXPECT_EQ(image.GetLength(), 6u);
    ASSERT_NE(image.Data(), nullptr);
    EXPECT_EQ(std::memcmp(image.Data(), pixels.data(), pixels.size()), 0);
}

TEST_F(ImageTest, FileIsTopRowFirstWhileMemoryIsBottomRowFirst) {
    // Memory row 0 (the bottom) is red, row 1 (the top) is blue.
    std::vector<std::uint8_t> pixels = {255, 0, 0, 0, 0, 255};
    const auto path = SavePng(dir_, "rows.png", {1, 2}, proto::PixelStructure::RGB, pixels);

    // Turns off flipping on load, so stb returns the rows in the order the file has them.
    stbi_set_flip_vertically_on_load(0);
    int w = 0, h = 0, n = 0;
    // Asks for 3 channels, so with a width of 1 bytes 0 to 2 are the first row and bytes 3 to 5
    // the second.
    std::uint8_t* raw = stbi_load(path.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[2], 255) << "the file's first row is the top (blue) row";
    EXPECT_EQ(raw[3], 255) << "the file's second row is the bottom (red) row";
    stbi_image_free(raw);

    Image image(path, Element(proto::PixelElementSize::BYTE),
                Structure(proto::PixelStructure::RGB));
    const auto* loaded = static_cast<const std::uint8_t*>(image.Data());
    // Red of the bottom row comes first again, and byte 5 is the blue of the top row: loading
    // undoes the flip done when saving.
    EXPECT_EQ(loaded[0], 255);
    EXPECT_EQ(loaded[5], 255);
}

// The first pixel's row of a 1 x 2 RGB file read with stb as the process has it.
std::string FirstRowOf(const std::filesystem::path& path) {
    int w = 0, h = 0, n = 0;
    std::uint8_t* raw = stbi_load(path.string().c_str(), &w, &h, &n, 3);
    // Returned as text so that a failed read shows up in the caller's comparison instead of as a
    // null access.
    if (raw == nullptr) return "unreadable";
    // Enough for the pure red and pure blue rows used here; any other content reads as "other".
    const std::string colour = raw[0] == 255 ? "red" : raw[2] == 255 ? "blue" : "other";
    stbi_image_free(raw);
    return colour;
}

TEST_F(ImageTest, LoadsAndSavesLeaveStbsProcessWideFlipsOff) {
    // Image flips rows both ways; other readers and writers in the process
    // (tests, tools) must still find stb flipping nothing, as it starts.
    std::vector<std::uint8_t> pixels = {255, 0, 0, 0, 0, 255};  // red row, blue row
    const auto saved = SavePng(dir_, "rows.png", {1, 2}, proto::PixelStructure::RGB, pixels);
    // Loaded only for its effect on stb's settings. The next read deliberately follows without a
    // reset, so a flip left on by this load would make it report "red".
    Image loaded(saved, Element(proto::PixelElementSize::BYTE),
                 Structure(proto::PixelStructure::RGB));

    // Image wrote memory's top (blue) row first; a plain read keeps the file's order.
    EXPECT_EQ(FirstRowOf(saved), "blue");
    // A plain write keeps memory's order: red first in the file.
    const auto plain = dir_.Path() / "plain.png";
    // The row stride is 3 bytes, one RGB pixel.
    ASSERT_NE(stbi_write_png(plain.string().c_str(), 1, 2, 3, pixels.data(), 3), 0);
    // With the load flip forced off, the last check depends on the write setting alone.
    stbi_set_flip_vertically_on_load(0);
    EXPECT_EQ(FirstRowOf(plain), "red");
}

TEST_F(ImageTest, MissingChannelsAreFilledAndAlphaIsOpaque) {
    std::vector<std::uint8_t> pixels = {10, 20, 30, 40, 50, 60};
    const auto path = SavePng(dir_, "rgb.png", {2, 1}, proto::PixelStructure::RGB, pixels);

    // The file has three channels and four are requested, so the fourth has to be made up: 255,
    // fully opaque.
    Image image(path, Element(proto::PixelElementSize::BYTE),
                Structure(proto::PixelStructure::RGB_ALPHA));
    const auto* p = static_cast<const std::uint8_t*>(image.Data());
    const std::array<std::uint8_t, 8> expected = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(std::memcmp(p, expected.data(), expected.size()), 0);
}

TEST_F(ImageTest, ElementSizeChoosesTheDecodedChannelType) {
    // Black and white only: the ends of the range map to the ends of each type, and a power curve
    // applied in between would leave 0 and 1 in place.
    std::vector<std::uint8_t> pixels = {0, 255};
    const auto path = SavePng(dir_, "grey.png", {2, 1}, proto::PixelStructure::GREY, pixels);

    Image shorts(path, Element(proto::PixelElementSize::SHORT),
                 Structure(proto::PixelStructure::GREY));
    const auto* s = static_cast<const std::uint16_t*>(shorts.Data());
    EXPECT_EQ(s[0], 0);
    // The 8-bit maximum becomes the 16-bit maximum (255 * 257), so the value is rescaled and not
    // merely widened.
    EXPECT_EQ(s[1], 65535);

    // HALF is decoded to 32-bit floats just like FLOAT, which is why both are read through a float
    // pointer.
    for (auto element : {proto::PixelElementSize::HALF, proto::PixelElementSize::FLOAT}) {
        Image floats(path, Element(element), Structure(proto::PixelStructure::GREY));
        const auto* f = static_cast<const float*>(floats.Data());
        EXPECT_FLOAT_EQ(f[0], 0.0f);
        EXPECT_FLOAT_EQ(f[1], 1.0f);
    }
}

TEST_F(ImageTest, ZeroStructureKeepsTheFilesChannels) {
    // Two grey and alpha pairs. Four bytes in the same order must come back; expansion to RGBA
    // would start 1, 1, 1, 2.
    std::vector<std::uint8_t> pixels = {1, 2, 3, 4};
    const auto path = SavePng(dir_, "ga.png", {2, 1}, proto::PixelStructure::GREY_ALPHA, pixels);
    Image image(path, Element(proto::PixelElementSize::BYTE),
                Structure(proto::PixelStructure::INVALID));
    EXPECT_EQ(std::memcmp(image.Data(), pixels.data(), pixels.size()), 0);
}

TEST_F(ImageTest, BadInputFailsWithTheDecodersReason) {
    const auto garbage = dir_.WriteFile("garbage.png", "this is not an image");
    std::vector<std::uint8_t> pixels = {1, 2, 3};
    const auto good = SavePng(dir_, "good.png", {1, 1}, proto::PixelStructure::RGB, pixels);
    const auto missing = dir_.Path() / "missing.png";
    struct Case {
        std::filesystem::path path;
        proto::PixelStructure::Enum structure;
    };
    // The first two cases fail because of the file, the last two because of the structure: the
    // file is readable, but the BGR orders are refused.
    const Case cases[] = {{garbage, proto::PixelStructure::RGB},
                          {missing, proto::PixelStructure::RGB},
                          {good, proto::PixelStructure::BGR},
                          {good, proto::PixelStructure::BGR_ALPHA}};
    for (const auto& c : cases) {
        const std::string error = ErrorOf(
            [&] { Image(c.path, Element(proto::PixelElementSize::BYTE), Structure(c.structure)); });
        const std::string prefix = "unsupported file: [" + c.path.string() + "], reason: ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        // Requires some reason after the prefix without tying the test to the decoder's wording.
        EXPECT_GT(error.size(), prefix.size()) << error;
    }
}

TEST_F(ImageTest, UnsupportedElementSizeAndEmptySaveAreRefused) {
    std::vector<std::uint8_t> pixels = {1, 2, 3};
    const auto good = SavePng(dir_, "good.png", {1, 1}, proto::PixelStructure::RGB, pixels);
    // The file itself is fine, so only the element size can be refused. The 0 in the message is
    // the number of the INVALID value.
    EXPECT_EQ(ErrorOf([&] {
                  Image(good, Element(proto::PixelElementSize::INVALID),
                        Structure(proto::PixelStructure::RGB));
              }),
              "unsupported element size : 0");

    // Built from a size alone, an image has no pixels until SetData is called.
    Image empty({4, 4}, Element(proto::PixelElementSize::BYTE),
                Structure(proto::PixelStructure::RGB));
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_EQ(ErrorOf([&] { empty.SaveImageFile((dir_.Path() / "empty.png").string()); }),
              "no pointer to be saved?");
    // The refusal must come before the file is created, so no empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "empty.png"));

    // This one does have data, so it gets past the null check and fails at the write, because the
    // target directory does not exist.
    Image unwritable({1, 1}, Element(proto::PixelElementSize::BYTE),
                     Structure(proto::PixelStructure::RGB));
    unwritable.SetData(pixels.data());
    const std::string nowhere = (dir_.Path() / "no_such_directory" / "x.png").string();
    EXPECT_EQ(ErrorOf([&] { unwritable.SaveImageFile(nowhere); }),
              "Could not write [" + nowhere + "].");
}

}  // namespace
}  // namespace vessa::file
