/*
 * Feeds PlyReader small files held in memory and checks what it reads and how it refuses bad
 * input. SamplePly writes one mesh in each of the three encodings; the tests compare the results
 * with the same expected values, cut the binary forms short and use all three as seeds for random
 * edits. The malformed and mutated files may fail only with a std::runtime_error whose message
 * starts with "PLY: "; another exception type is not caught and fails the test.
 */
#include "engine/ply_reader.h"

#include <bit>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace vessa::file {
namespace {

// Two vertices (float x, y, z; uchar red; double nx) and two faces (a triangle
// and a quad), written in any of the three encodings.
std::string SamplePly(const std::string& format) {
    // The first lines end in \r\n and the rest in \n, so the reader has to take both line endings
    // within one header.
    std::string text = "ply\r\nformat " + format +
                       " 1.0\r\ncomment made by hand\r\nobj_info nothing\r\n"
                       "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
                       "property uchar red\nproperty double nx\n"
                       "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
    if (format == "ascii") {
        return text + "1.5 -2 3 255 0.25\n4 5 6 0 -1\n3 0 1 1\n4 1 0 1 0\n";
    }
    const bool big = format == "binary_big_endian";
    // The argument's type sets how many bytes are written, so each call must match the header:
    // put(0) writes a four-byte int, put(std::uint8_t{3}) one byte and put(0.25) an eight-byte
    // double.
    auto put = [&](auto value) {
        char bytes[sizeof(value)];
        std::memcpy(bytes, &value, sizeof(value));
        // Reverses when the wanted order is not the machine's own. On a little-endian machine, big
        // gives true == true and the bytes are swapped; for little-endian output false == true
        // leaves them alone.
        if (big == (std::endian::native == std::endian::little))
            std::reverse(bytes, bytes + sizeof(value));
        text.append(bytes, sizeof(value));
    };
    put(1.5f), put(-2.0f), put(3.0f), put(std::uint8_t{255}), put(0.25);
    put(4.0f), put(5.0f), put(6.0f), put(std::uint8_t{0}), put(-1.0);
    put(std::uint8_t{3}), put(0), put(1), put(1);
    put(std::uint8_t{4}), put(1), put(0), put(1), put(0);
    return text;
}

TEST(PlyReaderTest, AllThreeEncodingsGiveTheSameContent) {
    for (const std::string format : {"ascii", "binary_little_endian", "binary_big_endian"}) {
        SCOPED_TRACE(format);
        const auto reader = PlyReader::FromData(SamplePly(format));
        ASSERT_EQ(reader.GetElements().size(), 2u);
        const auto& vertex = reader.GetElement("vertex");
        EXPECT_EQ(vertex.count, 2u);
        ASSERT_NE(vertex.FindProperty("x"), nullptr);
        // The sample's numbers are exact in binary floating point, so comparing doubles for
        // equality is sound.
        EXPECT_EQ(vertex.FindProperty("x")->values, (std::vector<double>{1.5, 4.0}));
        EXPECT_EQ(vertex.FindProperty("y")->values, (std::vector<double>{-2.0, 5.0}));
        EXPECT_EQ(vertex.FindProperty("red")->type, PlyType::UINT8);
        EXPECT_EQ(vertex.FindProperty("red")->values, (std::vector<double>{255, 0}));
        EXPECT_EQ(vertex.FindProperty("nx")->type, PlyType::FLOAT64);
        EXPECT_EQ(vertex.FindProperty("nx")->values, (std::vector<double>{0.25, -1.0}));
        EXPECT_EQ(vertex.FindProperty("green"), nullptr);
        EXPECT_EQ(reader.GetFaceIndices(),
                  (std::vector<std::vector<std::uint32_t>>{{0, 1, 1}, {1, 0, 1, 0}}));
    }
}

TEST(PlyReaderTest, FaceListMayBeNamedVertexIndex) {
    // The vertex element has no rows, so the data starts directly with the face: length 3, then 2
    // 1 0.
    const auto reader = PlyReader::FromData(
        "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\n"
        "element face 1\nproperty list uint8 uint32 vertex_index\nend_header\n3 2 1 0\n");
    EXPECT_EQ(reader.GetFaceIndices(), (std::vector<std::vector<std::uint32_t>>{{2, 1, 0}}));
}

TEST(PlyReaderTest, MissingElementsAndFaceListsAreReported) {
    const auto points = PlyReader::FromData(
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n7\n");
    EXPECT_FALSE(points.HasElement("face"));
    EXPECT_THROW(points.GetFaceIndices(), std::runtime_error);
    try {
        points.GetElement("edge");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PLY: no element named \"edge\".");
    }
}

TEST(PlyReaderTest, MalformedFilesFailWithAPlyError) {
    const std::string header = "ply\nformat binary_little_endian 1.0\n";
    // Most rows break one rule of the header or the data. The list length 4000000000 and the
    // vertex count 4000000000000 promise far more than follows, the latter with just 16 bytes,
    // room for two doubles. The last row holds index -1, which its int list type can carry but an
    // unsigned vertex index cannot.
    const std::string bad_files[] = {
        "",
        "plx\nformat ascii 1.0\nend_header\n",
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n",
        "ply\nelement vertex 0\nend_header\n",
        "ply\nformat utf8 1.0\nend_header\n",
        "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n1\n",
        "ply\nformat ascii 1.0\nelement vertex -1\nend_header\n",
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty list float int v\nend_header\n1 1\n",
        "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nend_header\n1\n",
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty int x\nend_header\n1.5\n",
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\nabc\n",
        "ply\nformat ascii 1.0\nelement f 1\nproperty list int int v\nend_header\n-3\n",
        "ply\nformat ascii 1.0\nelement f 1\nproperty list uint int v\nend_header\n4000000000 1\n",
        "ply\nformat ascii 1.0\nsurprise\nend_header\n",
        // A count far beyond the data must fail, not allocate for it.
        header + "element vertex 4000000000000\nproperty double x\nend_header\n" +
            std::string(16, '\0'),
        "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int "
        "vertex_indices\nend_header\n2 -1 0\n",
    };
    for (const auto& text : bad_files) {
        try {
            PlyReader::FromData(text).GetFaceIndices();
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // starts-with test.
            EXPECT_EQ(std::string(e.what()).rfind("PLY: ", 0), 0u) << e.what();
        }
    }
}

TEST(PlyReaderTest, ElementWithoutPropertiesIsSkippedWhateverItsCount) {
    // The count is above the signed 64-bit maximum of about 9.2e18 but below the unsigned one of
    // about 1.8e19. It must be read as unsigned, and looping over that many empty rows would never
    // finish in practice.
    const auto reader = PlyReader::FromData(
        "ply\nformat ascii 1.0\nelement nothing 18000000000000000000\nend_header\n");
    EXPECT_EQ(reader.GetElement("nothing").count, 18000000000000000000u);
}

TEST(PlyReaderTest, EveryTruncationOfABinaryFileFails) {
    for (const std::string format : {"binary_little_endian", "binary_big_endian"}) {
        const std::string full = SamplePly(format);
        // Covers cuts in the header and in the data; the full length is left out. Ascii is not in
        // the list because without its last newline the text still holds every number.
        for (std::size_t size = 0; size < full.size(); ++size) {
            EXPECT_THROW(PlyReader::FromData(full.substr(0, size)), std::runtime_error)
                << format << " " << size;
        }
    }
}

TEST(PlyReaderTest, MissingFileFails) {
    EXPECT_THROW(PlyReader("/nonexistent/mesh.ply"), std::runtime_error);
}

// Bounded random input: any mutation either parses or fails with a PLY error.
TEST(PlyReaderTest, RandomMutationsNeverEscapeAsAnythingButAPlyError) {
    // A fixed seed and plain remainders give the same edits on every run, so a failing round can
    // be repeated.
    std::mt19937 random(20261215);
    const std::string seeds[] = {SamplePly("ascii"), SamplePly("binary_little_endian"),
                                 SamplePly("binary_big_endian")};
    for (int round = 0; round < 3000; ++round) {
        std::string data = seeds[round % 3];
        const int edits = 1 + static_cast<int>(random() % 4);
        // Erasing can empty the string, and a remainder by size zero would be undefined.
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const std::size_t at = random() % data.size();
            switch (random() % 3) {
                case 0:
                    data[at] = static_cast<char>(random());
                    break;
                case 1:
                    data.erase(at, 1 + random() % 8);
                    break;
                default:
                    // The literal has 13 characters, so the index never reaches its closing null.
                    data.insert(at, 1, "0123456789 \n-"[random() % 13]);
            }
        }
        try {
            const auto reader = PlyReader::FromData(data);
            if (reader.HasElement("face")) reader.GetFaceIndices();
        } catch (const std::runtime_error& e) {
            ASSERT_EQ(std::string(e.what()).rfind("PLY: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace vessa::file
