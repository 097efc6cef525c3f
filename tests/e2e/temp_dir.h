// A temporary directory for a test, removed with everything in it when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumiko::testing_support {

class Temp_Dir {
  public:
    Temp_Dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumiko-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    ~Temp_Dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

    // Writes a file (creating its folders) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& contents) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
        return file;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace lumiko::testing_support
