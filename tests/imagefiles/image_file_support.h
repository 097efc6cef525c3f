// Helpers shared by the image-file tests: a scratch folder, whole-file bytes, writing a picture
// through a format's handle, the fixture of the format tests, and running a call that may end
// the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run/options.h"
#include "geometry/vector.h"
#include "imagefiles/file_handle.h"
#include "run/exit_request.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko::test {

using Bytes = std::vector<std::uint8_t>;

class Temp_Dir {
  public:
    Temp_Dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumiko_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Temp_Dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline Bytes read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

using Picture = std::vector<std::vector<Colour>>;

// Writes `lines`, numbered from `first_line`, as a w x h picture in the format `letter` names
// under `name`, and closes the file.
inline void write_picture(char letter, const std::string& name, std::int16_t w, std::int16_t h,
                          const Picture& lines, int first_line = 0, int buffer_size = 0) {
    auto handle = create_file_handle(letter);
    ASSERT_NE(handle, nullptr);
    std::int16_t width = w, height = h;
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, buffer_size, open_write), 1);
    for (std::size_t y = 0; y < lines.size(); ++y) {
        handle->write_line(lines[y], first_line + static_cast<int>(y));
    }
    handle->close_file();
}

// The format tests start from the start-up options and format state, in a scratch folder.
class Image_File_Test : public testing::Test {
  protected:
    void SetUp() override {
        reset_option_values();
        reset_image_files();
    }

    Temp_Dir dir;
};

// The picture readers' tests: a picture read fresh, with nothing charged to the scene memory.
class Picture_Reader_Test : public Image_File_Test {
  protected:
    void SetUp() override {
        Image_File_Test::SetUp();
        reset_scene_memory();
    }
    void TearDown() override { reset_scene_memory(); }

    // The palette indices of every row, top to bottom.
    std::vector<int> indices() const {
        std::vector<int> all;
        for (int r = 0; r < image.iheight; ++r) {
            for (int x = 0; x < image.iwidth; ++x) all.push_back(image.rows[r].index[x]);
        }
        return all;
    }

    Image image;
};

// Runs `call`; returns the status of the Exit_Request it threw (-1 when it returned) and what it
// printed on standard error.
template <class Call>
std::pair<int, std::string> run_capturing_stderr(Call call) {
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        call();
    } catch (const Exit_Request& request) {
        status = request.status;
    }
    return {status, testing::internal::GetCapturedStderr()};
}

// Sets LUMIKO_SCENE_MEMORY to `megabytes` with nothing charged, for the life of the object;
// then the variable and the charge start afresh as before.
class Scoped_Memory_Budget {
  public:
    explicit Scoped_Memory_Budget(const char* megabytes) {
        const char* old = std::getenv("LUMIKO_SCENE_MEMORY");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("LUMIKO_SCENE_MEMORY", megabytes, 1);
        reset_scene_memory();
    }
    ~Scoped_Memory_Budget() {
        if (had_) {
            setenv("LUMIKO_SCENE_MEMORY", saved_.c_str(), 1);
        } else {
            unsetenv("LUMIKO_SCENE_MEMORY");
        }
        reset_scene_memory();
    }
    Scoped_Memory_Budget(const Scoped_Memory_Budget&) = delete;
    Scoped_Memory_Budget& operator=(const Scoped_Memory_Budget&) = delete;

  private:
    bool had_ = false;
    std::string saved_;
};

// The external picture corpus: LUMIKO_IMAGE_CORPUS when it is set, otherwise the shared one
// beside the source root.
inline std::filesystem::path corpus_dir() {
    if (const char* folder = std::getenv("LUMIKO_IMAGE_CORPUS"); folder && *folder) return folder;
    return std::filesystem::path(LUMIKO_SOURCE_DIR) / ".." / "shared" / "testdata" / "images";
}

}  // namespace lumiko::test
