// The scene memory budget: read from LUMIKO_SCENE_MEMORY, checked before charging.
#include "run/scene_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lumiko {
namespace {

// Sets LUMIKO_SCENE_MEMORY for one test and puts back what was there.
class Scoped_Budget {
  public:
    // Saves any current value first, then resets the scene memory so the new setting is read and
    // nothing charged earlier carries over; a null argument unsets the variable.
    explicit Scoped_Budget(const char* megabytes) {
        if (const char* old = std::getenv("LUMIKO_SCENE_MEMORY")) saved_ = old;
        if (megabytes) setenv("LUMIKO_SCENE_MEMORY", megabytes, 1);
        else unsetenv("LUMIKO_SCENE_MEMORY");
        reset_scene_memory();
    }
    // Puts back the saved value, or unsets the variable when there was none, then resets again so
    // later tests see the budget they started with.
    ~Scoped_Budget() {
        if (saved_) setenv("LUMIKO_SCENE_MEMORY", saved_->c_str(), 1);
        else unsetenv("LUMIKO_SCENE_MEMORY");
        reset_scene_memory();
    }

  private:
    std::optional<std::string> saved_;
};

TEST(Scene_Memory_Test, BudgetComesFromTheEnvironmentInMegabytes) {
    Scoped_Budget budget("2");
    // Two megabytes are 2 x 1024 x 1024 = 2097152 bytes; after charging 1048576 of them, exactly
    // the remaining 1048576 fit and one byte more does not.
    EXPECT_EQ(scene_memory_budget(), 2u * 1024 * 1024);
    EXPECT_TRUE(scene_memory_fits(2u * 1024 * 1024));
    EXPECT_FALSE(scene_memory_fits(2u * 1024 * 1024 + 1));
    charge_scene_memory(1024 * 1024);
    EXPECT_EQ(scene_memory_used(), 1024u * 1024);
    EXPECT_TRUE(scene_memory_fits(1024 * 1024));
    EXPECT_FALSE(scene_memory_fits(1024 * 1024 + 1));
}

TEST(Scene_Memory_Test, UnusableSettingsFallBackToPhysicalMemory) {
    for (const char* text : {"0", "-5", "abc", "12x", ""}) {
        Scoped_Budget budget(text);
        EXPECT_GT(scene_memory_budget(), 2u * 1024 * 1024) << "LUMIKO_SCENE_MEMORY=" << text;
    }
}

}  // namespace
}  // namespace lumiko
