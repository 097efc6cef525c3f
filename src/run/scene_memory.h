// The memory budget of everything a parsed scene holds: records, pictures, patch grids and
// trees. A few lines of scene can ask for gigabytes (a self-doubling declared composite, a
// picture header of 65535 x 65535), so every large store is checked against the budget before
// it is made, and the peak never passes it.
#pragma once

#include <cstddef>

namespace lumiko {

// The budget in bytes: the environment variable LUMIKO_SCENE_MEMORY in megabytes when it is set
// to a positive whole number, otherwise a quarter of the machine's physical memory.
std::size_t scene_memory_budget();

// Bytes charged so far.
std::size_t scene_memory_used();

// True when `bytes` more still fit in the budget. Callers check before they allocate.
bool scene_memory_fits(std::size_t bytes);

// Adds `bytes` to what the scene holds; the caller checked scene_memory_fits first.
void charge_scene_memory(std::size_t bytes);

// Back to nothing charged; the budget is read again from the environment (start-up, tests).
void reset_scene_memory();

// What claim_scene_memory throws when a store would pass the budget; the scene reader reports
// it as "Scene too large".
struct Scene_Memory_Exhausted {};

// Charges `bytes` when they fit; otherwise charges nothing and throws Scene_Memory_Exhausted.
// Called before the store is made, so the peak never passes the budget.
void claim_scene_memory(std::size_t bytes);

// Gives back bytes charged earlier, when their store is freed (never below nothing charged).
void release_scene_memory(std::size_t bytes);

}  // namespace lumiko
