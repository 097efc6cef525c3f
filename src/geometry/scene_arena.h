// The store that owns every record the parsed scene builds: shapes, objects, textures, colours,
// colour maps and pictures. Records point at each other with plain pointers and are all freed
// together when the scene goes away, so nothing leaks and nothing dangles. Every record is
// charged against the scene memory budget before it is made.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "run/scene_memory.h"

namespace lumiko {

class Scene_Arena {
  public:
    Scene_Arena() = default;
    Scene_Arena(const Scene_Arena&) = delete;
    Scene_Arena& operator=(const Scene_Arena&) = delete;
    ~Scene_Arena() {
        // Newest first, so a record never outlives what was made before it.
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) it->destroy(it->record);
        release_scene_memory(charged_);
    }

    // Constructs a T owned by the arena and returns it; it lives as long as the arena. Throws
    // Scene_Memory_Exhausted, before allocating anything, when the record would pass the budget.
    template <class T, class... Args>
    T* make(Args&&... args) {
        const std::size_t bytes = record_bytes(sizeof(T));
        claim_scene_memory(bytes);
        charged_ += bytes;
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        items_.push_back(Item{owned.get(), &destroy_record<T>});
        return owned.release();
    }

    std::size_t size() const { return items_.size(); }

  private:
    struct Item {
        void* record;
        void (*destroy)(void*);
    };
    // What one record costs: itself, the allocator's header, and its entry in items_ with the
    // room the vector keeps for growth (up to as much again).
    static constexpr std::size_t record_bytes(std::size_t size) {
        return size + 16 + 2 * sizeof(Item);
    }
    std::size_t charged_ = 0;
    template <class T>
    static void destroy_record(void* record) {
        delete static_cast<T*>(record);
    }
    std::vector<Item> items_;
};

}  // namespace lumiko
