// The scene memory budget and what has been charged against it.
#include "run/scene_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>

namespace lumiko {
namespace {

// One record for the whole process, read and written without locking. The budget is read on first
// use, and budget_read records that, so reset_scene_memory makes the next call read the
// environment again.
struct Scene_Memory {
    std::size_t budget = 0;
    std::size_t used = 0;
    bool budget_read = false;
};

Scene_Memory memory;

std::size_t budget_from_environment() {
    if (const char* text = std::getenv("LUMIKO_SCENE_MEMORY"); text != nullptr) {
        char* end = nullptr;
        unsigned long long megabytes = std::strtoull(text, &end, 10);
        // The upper bound keeps megabytes × 1024 × 1024 within size_t. Text with trailing
        // characters, no digits or zero falls through to physical memory; "512" gives 536870912
        // bytes.
        if (end != text && *end == '\0' && megabytes > 0 &&
            megabytes <= std::numeric_limits<std::size_t>::max() / (1024 * 1024)) {
            return static_cast<std::size_t>(megabytes) * 1024 * 1024;
        }
    }
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return std::size_t{1} << 30;  // 1 GB when unknown
    // Pages are quartered before multiplying by the page size: 4194304 pages of 4096 bytes give
    // 1048576 × 4096, a budget of 4 GiB.
    return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(page_size);
}

}  // namespace

std::size_t scene_memory_budget() {
    if (!memory.budget_read) {
        memory.budget = budget_from_environment();
        memory.budget_read = true;
    }
    return memory.budget;
}

std::size_t scene_memory_used() { return memory.used; }

bool scene_memory_fits(std::size_t bytes) {
    std::size_t budget = scene_memory_budget();
    // charge_scene_memory checks nothing, so used can pass the budget; testing that first keeps
    // budget − used from wrapping, and then nothing fits.
    return memory.used <= budget && bytes <= budget - memory.used;
}

void charge_scene_memory(std::size_t bytes) {
    std::size_t room = std::numeric_limits<std::size_t>::max() - memory.used;
    // Saturates at the largest size_t rather than wrapping back to a small total.
    memory.used += bytes < room ? bytes : room;
}

void reset_scene_memory() { memory = Scene_Memory{}; }

void claim_scene_memory(std::size_t bytes) {
    // Checked before charging, so a throw leaves used unchanged.
    if (!scene_memory_fits(bytes)) throw Scene_Memory_Exhausted{};
    charge_scene_memory(bytes);
}

void release_scene_memory(std::size_t bytes) {
    // Clamped so that giving back more than was charged stops at zero.
    memory.used -= bytes < memory.used ? bytes : memory.used;
}

}  // namespace lumiko
