// The IFF reader on small files made here: chunk handling, ByteRun1, HAM6 and HAM8, 24 planes,
// and the files it refuses. The shared corpus is checked in picture_corpus_test.cpp.
#include "imagefiles/iff_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imagefiles/image_file_support.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::run_capturing_stderr;
using test::write_file;

void push32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void push_chunk(Bytes& b, const char* id, const Bytes& body, bool pad = true) {
    b.insert(b.end(), id, id + 4);
    push32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) b.push_back(0);
}

Bytes bmhd(int width, int height, int planes, int compression) {
    return Bytes{static_cast<std::uint8_t>(width >> 8),
                 static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(height >> 8),
                 static_cast<std::uint8_t>(height),
                 0,
                 0,
                 0,
                 0,
                 static_cast<std::uint8_t>(planes),
                 0,
                 static_cast<std::uint8_t>(compression),
                 0,
                 0,
                 0,
                 1,
                 1,
                 0,
                 0,
                 0,
                 0};
}

// FORM ILBM with the given chunks after it (the FORM length is not checked by the reader).
Bytes ilbm(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes b = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
    for (const auto& [id, body] : chunks) push_chunk(b, id, body);
    return b;
}

Bytes grey_map(int entries) {
    Bytes map;
    for (int i = 0; i < entries; ++i) map.insert(map.end(), 3, static_cast<std::uint8_t>(i * 17));
    return map;
}

class Iff_Reader_Test : public test::Picture_Reader_Test {
  protected:
    std::pair<int, std::string> read(const Bytes& bytes) {
        write_file(name, bytes);
        return run_capturing_stderr([&] { read_iff_image(image, name.c_str()); });
    }
    std::vector<int> colours(int r) const {
        std::vector<int> all;
        for (int x = 0; x < image.iwidth; ++x) {
            all.insert(all.end(),
                       {image.rows[r].red[x], image.rows[r].green[x], image.rows[r].blue[x]});
        }
        return all;
    }

    std::string name = dir.file("p.iff");
};

const std::pair<int, std::string> invalid{1, "Invalid IFF file\n"};
const std::pair<int, std::string> out_of_range{1, "Error - IFF Image Map Colour out of range\n"};

// 20 pixels wide: 3 row bytes, 4 in the file per plane row, plain or packed. The packed rows
// use a literal run, a repeat run (0xFE 7 is three 7s) and the no-op 128.
TEST_F(Iff_Reader_Test, PlainAndByteRun1Rows) {
    const Bytes plain = {0xF0, 0x0F, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes packed = {0x80, 0x02, 0xF0, 0x0F, 0xA0, 0x00, 0x00, 0xFD, 0x00};
    for (const auto& [compression, body] : {std::pair{0, plain}, std::pair{1, packed}}) {
        SCOPED_TRACE(compression);
        ASSERT_EQ(read(ilbm({{"BMHD", bmhd(20, 2, 1, compression)},
                             {"CMAP", grey_map(2)},
                             {"BODY", body}}))
                      .first,
                  -1);
        EXPECT_EQ(image.iwidth, 20);
        EXPECT_EQ(image.iheight, 2);
        EXPECT_EQ(image.colour_count, 2);
        const std::vector<int> row0 = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0};
        std::vector<int> expected = row0;
        expected.resize(40, 0);
        EXPECT_EQ(indices(), expected);
    }
    // 0xFE 7: the byte 7 three times.
    ASSERT_EQ(read(ilbm({{"BMHD", bmhd(20, 1, 3, 1)},
                         {"CMAP", grey_map(8)},
                         {"BODY", {0xFE, 0x07, 0x00, 0x00, 0xFD, 0x00, 0xFD, 0x00}}}))
                  .first,
              -1);
    std::vector<int> expected(20, 0);
    for (int x : {5, 6, 7, 13, 14, 15}) expected[x] = 1;
    EXPECT_EQ(indices(), expected);
}

// Chunks of odd length are followed by a pad byte; unknown chunks are skipped by their length;
// a CMAP of 50 bytes has 16 entries.
TEST_F(Iff_Reader_Test, ChunksAndPadBytes) {
    Bytes map = grey_map(16);
    map.insert(map.end(), {9, 9});
    ASSERT_EQ(read(ilbm({{"ANNO", {'a', 'b', 'c', 'd', 'e'}},
                         {"BMHD", bmhd(1, 1, 4, 0)},
                         {"CMAP", map},
                         {"BODY", {0x80, 0, 0x00, 0, 0x00, 0, 0x80, 0}}}))
                  .first,
              -1);
    EXPECT_EQ(image.colour_count, 16);
    EXPECT_EQ(indices(), std::vector<int>{9});
}

TEST_F(Iff_Reader_Test, RefusedFiles) {
    const Bytes body = {0x80, 0x00};
    EXPECT_EQ(run_capturing_stderr([&] { read_iff_image(image, "no_such.iff"); }),
              std::make_pair(1, std::string("Cannot open IFF file no_such.iff\n")));
    Bytes pbm = ilbm({});
    pbm[8] = 'P';
    pbm[9] = 'B';
    pbm[10] = 'M';
    pbm[11] = ' ';
    EXPECT_EQ(read(pbm), invalid);
    EXPECT_EQ(read(ilbm({{"CMAP", grey_map(2)}, {"BODY", body}})), invalid);  // no BMHD
    EXPECT_EQ(read(ilbm({{"BMHD", bmhd(8, 1, 1, 0)}, {"CMAP", grey_map(2)}})), invalid);
    for (int planes : {0, 9, 23, 25}) {
        SCOPED_TRACE(planes);
        EXPECT_EQ(read(ilbm({{"BMHD", bmhd(8, 1, planes, 0)}, {"BODY", Bytes(64, 0)}})), invalid);
    }
    for (int planes : {5, 7, 24}) {
        SCOPED_TRACE(planes);
        EXPECT_EQ(read(ilbm({{"BMHD", bmhd(8, 1, planes, 0)},
                             {"CAMG", {0, 0, 0x08, 0}},
                             {"BODY", Bytes(64, 0)}})),
                  invalid);
    }
    // A palette-depth picture without CMAP stops at its first pixel, whatever its value.
    EXPECT_EQ(read(ilbm({{"BMHD", bmhd(8, 1, 1, 0)}, {"BODY", Bytes(2, 0)}})), out_of_range);
    EXPECT_EQ(
        read(ilbm(
            {{"BMHD", bmhd(8, 1, 2, 0)}, {"CMAP", grey_map(3)}, {"BODY", {0xFF, 0, 0xFF, 0}}})),
        out_of_range);
}

// A run that passes the end of its plane row is read whole and cut at the row's end; the next
// plane row starts after it.
TEST_F(Iff_Reader_Test, RunPastRowIsCut) {
    ASSERT_EQ(read(ilbm({{"BMHD", bmhd(8, 2, 1, 1)},
                         {"CMAP", grey_map(2)},
                         {"BODY", {0xF0, 0xFF, 0x01, 0x0F, 0x00}}}))
                  .first,
              -1);
    std::vector<int> expected(8, 1);
    expected.insert(expected.end(), {0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(indices(), expected);
}

// HAM6: control in bits 4-5, values x * 17; every row starts from colour map entry 0. HAM8:
// control in bits 6-7, values x * 4 + x / 16. Without a CMAP, control 0 gives black.
TEST_F(Iff_Reader_Test, HamPictures) {
    // Row pixels: 0x2A (red 10), 0x13 (blue 3), 0x01 (entry 1), 0x3F (green 15).
    std::vector<std::uint32_t> values = {0x2A, 0x13, 0x01, 0x3F};
    auto planes_of = [&](int planes) {
        Bytes body;
        for (int row = 0; row < 2; ++row) {
            for (int p = 0; p < planes; ++p) {
                std::uint8_t byte = 0;
                for (int m = 0; m < 4; ++m) byte |= ((values[m] >> p) & 1) << (7 - m);
                body.insert(body.end(), {byte, 0});
            }
        }
        return body;
    };
    Bytes map = {16, 32, 48, 1, 2, 3};
    ASSERT_EQ(read(ilbm({{"BMHD", bmhd(4, 2, 6, 0)},
                         {"CMAP", map},
                         {"CAMG", {0, 0, 0x08, 0}},
                         {"BODY", planes_of(6)}}))
                  .first,
              -1);
    EXPECT_EQ(image.colour_count, 0);
    EXPECT_TRUE(image.colour_table.empty());
    const std::vector<int> ham6 = {170, 32, 48, 170, 32, 51, 1, 2, 3, 1, 255, 3};
    EXPECT_EQ(colours(0), ham6);
    EXPECT_EQ(colours(1), ham6);

    ASSERT_EQ(
        read(ilbm({{"BMHD", bmhd(4, 2, 6, 0)}, {"CAMG", {0, 0, 0x08, 0}}, {"BODY", planes_of(6)}}))
            .first,
        -1);
    EXPECT_EQ(colours(1), (std::vector<int>{170, 0, 0, 170, 0, 51, 0, 0, 0, 0, 255, 0}));

    // As HAM8 the same values are control 0 with entries 42, 19, 1, 63 (black beyond the map)
    // until 0xBF: control 2, red 63 -> 255.
    values[3] = 0xBF;
    const Bytes ham8 = planes_of(8);
    ASSERT_EQ(read(ilbm({{"BMHD", bmhd(4, 1, 8, 0)},
                         {"CMAP", map},
                         {"CAMG", {0, 0, 0x08, 0}},
                         {"BODY", Bytes(ham8.begin(), ham8.begin() + 16)}}))
                  .first,
              -1);
    EXPECT_EQ(colours(0), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 3, 255, 2, 3}));
}

// 24 planes: red from planes 0-7, green from 8-15, blue from 16-23.
TEST_F(Iff_Reader_Test, TwentyFourPlanes) {
    Bytes body;
    const std::uint32_t value = 0x0A1B2C;  // blue 0x0A, green 0x1B, red 0x2C
    for (int p = 0; p < 24; ++p) {
        body.insert(body.end(), {static_cast<std::uint8_t>((value >> p & 1) << 7), 0});
    }
    ASSERT_EQ(read(ilbm({{"BMHD", bmhd(1, 1, 24, 0)}, {"BODY", body}})).first, -1);
    EXPECT_EQ(colours(0), (std::vector<int>{0x2C, 0x1B, 0x0A}));
}

// A header that asks for more than the scene memory budget is refused before anything is
// allocated, and so is a colour map longer than the budget.
TEST_F(Iff_Reader_Test, BeyondMemoryBudget) {
    test::Scoped_Memory_Budget budget("64");
    const auto picture = read(ilbm({{"BMHD", bmhd(65535, 65535, 24, 1)}, {"BODY", {}}}));
    Bytes huge_map = ilbm({{"BMHD", bmhd(1, 1, 1, 0)}});
    push_chunk(huge_map, "CMAP", {}, false);
    huge_map[huge_map.size() - 4] = 0x7F;  // length 0x7F000000
    const auto map = read(huge_map);
    EXPECT_EQ(picture, std::make_pair(1, std::string("Cannot allocate memory for picture\n")));
    EXPECT_EQ(map, std::make_pair(1, std::string("Cannot allocate memory for IFF colour map\n")));
}

}  // namespace
}  // namespace lumiko
