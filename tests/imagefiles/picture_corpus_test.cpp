// The three picture readers against the shared corpus: every case of its MANIFEST.tsv, ok
// pictures compared with the reference indices, palette and colours, error pictures with the
// listed message and status 1. The folder is LUMIKO_IMAGE_CORPUS when that is set, otherwise
// ../shared/testdata/images beside the source root; the test skips when it is absent. New cases
// need no new code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagefiles/dump_format.h"
#include "imagefiles/gif_reader.h"
#include "imagefiles/iff_reader.h"
#include "imagefiles/image_file_support.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::run_capturing_stderr;

// One manifest row: file, format, expect, kind, reference and error message come from columns 0,
// 1, 2, 5, 6 and 7; width and height are filled only for "ok" rows and stay 0 otherwise.
struct Manifest_Case {
    std::string file, format, expect, kind, reference, error_message;
    int width = 0, height = 0;
};

// A missing or empty MANIFEST.tsv gives no cases, which the test below takes as the corpus being
// absent.
std::vector<Manifest_Case> manifest_cases(const std::filesystem::path& folder) {
    std::vector<Manifest_Case> cases;
    std::ifstream in(folder / "MANIFEST.tsv");
    std::string row;
    std::getline(in, row);  // column names
    while (std::getline(in, row)) {
        // A trailing carriage return from CRLF line ends is dropped; otherwise it would stay on
        // the last column, the error message, and every error case would mismatch.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        std::vector<std::string> cols;
        std::stringstream split(row);
        for (std::string col; std::getline(split, col, '\t');) cols.push_back(col);
        // Rows with fewer than eight columns, blank lines among them, are skipped without a
        // report.
        if (cols.size() < 8) continue;
        Manifest_Case c{cols[0], cols[1], cols[2], cols[5], cols[6], cols[7]};
        if (c.expect == "ok") {
            // Sizes not written as numbers become 0 through atoi, so such a case fails the size
            // comparison.
            c.width = std::atoi(cols[3].c_str());
            c.height = std::atoi(cols[4].c_str());
        }
        cases.push_back(c);
    }
    return cases;
}

// The manifest's message form: "\n" for a newline, %s the name as given, "(none)" nothing.
std::string expected_message(const std::string& form, const std::string& name) {
    if (form == "(none)") return "";
    std::string text;
    for (std::size_t i = 0; i < form.size(); ++i) {
        // Each escape is two characters, and the extra ++i steps past the second; for example
        // "Cannot open %s\n" with name "a.gif" gives "Cannot open a.gif" and a newline.
        if (form.compare(i, 2, "%s") == 0) {
            text += name;
            ++i;
        } else if (form.compare(i, 2, "\\n") == 0) {
            text += '\n';
            ++i;
        } else {
            text += form[i];
        }
    }
    return text;
}

// The samples of a binary PGM or PPM with a minimal header; empty when it cannot be read.
Bytes netpbm_samples(const std::filesystem::path& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // This consumes the single whitespace byte after maxval, so the samples are read from the byte
    // straight after it.
    in.get();
    // P6 holds three bytes per pixel; any other magic is read as one byte per pixel.
    const std::size_t per_pixel = magic == "P6" ? 3 : 1;
    if (!in || w < 0 || h < 0) return {};
    // The product is taken in size_t, so large sizes do not overflow int.
    Bytes samples(static_cast<std::size_t>(w) * h * per_pixel);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    if (!in) return {};
    return samples;
}

// What differs between the picture read and the references; empty when nothing does.
std::string compare_picture(const Image& image, const Manifest_Case& c,
                            const std::filesystem::path& folder) {
    // Both the integer and the floating-point sizes must equal the manifest's.
    if (image.iwidth != c.width || image.iheight != c.height || image.width != c.width ||
        image.height != c.height) {
        return "size " + std::to_string(image.iwidth) + " x " + std::to_string(image.iheight) +
               ", expected " + std::to_string(c.width) + " x " + std::to_string(c.height);
    }
    const std::string base = std::filesystem::path(c.file).filename().string();
    int w = 0, h = 0;
    if (c.kind == "palette") {
        // The palette reference is a PPM one row high whose width is the number of entries; w is
        // set here and checked against the reader's count.
        const Bytes palette = netpbm_samples(folder / "ref" / (base + ".pal.ppm"), w, h);
        if (image.colour_count != w || image.colour_table.size() != static_cast<std::size_t>(w)) {
            return "colour_count " + std::to_string(image.colour_count) + ", expected " +
                   std::to_string(w);
        }
        for (int i = 0; i < w; ++i) {
            const Image_Colour& e = image.colour_table[i];
            if (e.red != palette[3 * i] || e.green != palette[3 * i + 1] ||
                e.blue != palette[3 * i + 2] || e.transmit != 0) {
                return "palette entry " + std::to_string(i) + " differs";
            }
        }
        // This call overwrites w and h with the index picture's size, a PGM with one byte per
        // pixel in row order.
        const Bytes indices = netpbm_samples(folder / c.reference, w, h);
        if (w != c.width || h != c.height) return "reference size differs from the manifest";
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; ++x) {
                // Row r, column x is sample r * w + x; for w = 3, row 1, column 2 is sample 5.
                if (image.rows[r].index[x] != indices[static_cast<std::size_t>(r) * w + x]) {
                    return "index at row " + std::to_string(r) + " column " + std::to_string(x) +
                           " is " + std::to_string(image.rows[r].index[x]) + ", expected " +
                           std::to_string(indices[static_cast<std::size_t>(r) * w + x]);
                }
            }
        }
        return "";
    }
    // Pictures of any kind other than "palette" must come with no colour table at all.
    if (image.colour_count != 0 || !image.colour_table.empty()) return "has a palette";
    const Bytes colours = netpbm_samples(folder / c.reference, w, h);
    if (w != c.width || h != c.height) return "reference size differs from the manifest";
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            // Colour references take three bytes per pixel, so the pixel at row 1, column 2 of a
            // 3-wide picture starts at byte 15.
            const std::uint8_t* ref = &colours[(static_cast<std::size_t>(r) * w + x) * 3];
            if (image.rows[r].red[x] != ref[0] || image.rows[r].green[x] != ref[1] ||
                image.rows[r].blue[x] != ref[2]) {
                return "colour at row " + std::to_string(r) + " column " + std::to_string(x) +
                       " differs";
            }
        }
    }
    return "";
}

// What goes wrong with one case; empty when it passes.
std::string check_case(const Manifest_Case& c, const std::filesystem::path& folder) {
    const std::string path = (folder / c.file).string();
    Image image;
    // Each case starts with nothing charged, so one picture's allocations cannot push a later one
    // over the budget.
    reset_scene_memory();
    const auto [status, message] = run_capturing_stderr([&] {
        if (c.format == "gif") {
            read_gif_image(image, path.c_str());
        } else if (c.format == "iff") {
            read_iff_image(image, path.c_str());
        } else if (c.format == "dump") {
            read_dump_image(image, path.c_str());
        } else {
            // Status -2 marks a format the test does not know; it is caught like a reader's exit
            // and told apart below.
            throw Exit_Request{-2};
        }
    });
    if (status == -2) return "unknown format " + c.format;
    if (c.expect == "ok") {
        // An "ok" case must return without exiting and must print nothing.
        if (status != -1) return "ended with status " + std::to_string(status) + ": " + message;
        if (!message.empty()) return "printed " + message;
        return compare_picture(image, c, folder);
    }
    // The expected text uses the full path, since that is the name the reader was given.
    const std::string wanted = expected_message(c.error_message, path);
    if (status != 1) return "status " + std::to_string(status) + ", expected 1";
    if (message != wanted) return "printed \"" + message + "\", expected \"" + wanted + "\"";
    return "";
}

TEST(Picture_Corpus, EveryManifestCase) {
    const std::filesystem::path folder = test::corpus_dir();
    const auto cases = manifest_cases(folder);
    // A missing folder or an empty manifest skips the test instead of failing it.
    if (cases.empty()) GTEST_SKIP() << "picture corpus not found at " << folder;
    int failed = 0;
    for (const Manifest_Case& c : cases) {
        const std::string fault = check_case(c, folder);
        if (!fault.empty()) {
            ++failed;
            // Each fault is reported on its own, and the loop goes on, so a single run lists every
            // failing case.
            ADD_FAILURE() << c.file << ": " << fault;
        }
    }
    // Memory charged by the last case is cleared so that it does not reach later tests.
    reset_scene_memory();
    EXPECT_EQ(failed, 0) << "of " << cases.size() << " cases";
}

}  // namespace
}  // namespace lumiko
