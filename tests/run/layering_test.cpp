// The house's floors, read from the includes of src/: the driver is the roof (nothing below it
// includes a driver header), the run records stand on the platform alone, and the platform on
// nothing of the project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumiko {
namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;    // relative to src/
    std::string header;  // as written between the quotes
};

std::vector<Include> project_includes() {
    const fs::path src = fs::path(LUMIKO_SOURCE_DIR) / "src";
    std::vector<Include> result;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string directive = "#include \"";
            if (line.rfind(directive, 0) != 0) continue;
            const std::size_t end = line.find('"', directive.size());
            result.push_back({fs::relative(entry.path(), src).generic_string(),
                              line.substr(directive.size(), end - directive.size())});
        }
    }
    return result;
}

bool in_folder(const std::string& path, const std::string& folder) {
    return path.rfind(folder + "/", 0) == 0;
}

TEST(Layering_Test, FloorsOfTheIncludes) {
    const std::vector<Include> includes = project_includes();
    ASSERT_GT(includes.size(), 50u) << "the source tree was not found";
    for (const Include& i : includes) {
        const bool roof = in_folder(i.file, "driver") || i.file == "main.cpp";
        if (!roof) {
            EXPECT_FALSE(in_folder(i.header, "driver")) << i.file << " includes " << i.header;
        }
        if (in_folder(i.file, "run")) {
            EXPECT_TRUE(in_folder(i.header, "run") || in_folder(i.header, "platform"))
                << i.file << " includes " << i.header;
        }
        if (in_folder(i.file, "platform")) {
            EXPECT_TRUE(in_folder(i.header, "platform")) << i.file << " includes " << i.header;
        }
    }
}

}  // namespace
}  // namespace lumiko
