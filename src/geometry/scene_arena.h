// The store that owns every record the parsed scene builds: shapes, objects, textures, colours,
// colour maps and pictures. Records point at each other with plain pointers and are all freed
// together when the scene goes away, so nothing leaks and nothing dangles. Every record is
// charged against the scene memory budget before it is made.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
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
        static_assert(alignof(T) <= alignof(std::max_align_t));
        const std::size_t bytes = record_bytes(sizeof(T));
        claim_scene_memory(bytes);
        charged_ += bytes;
        constexpr bool destroyed = !std::is_trivially_destructible_v<T>;
        // Room for the entry first, so that a record once made always gets its entry.
        if (destroyed && items_.size() == items_.capacity()) items_.reserve(2 * items_.size() + 64);
        T* record = ::new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        if constexpr (destroyed) items_.push_back(Item{record, &destroy_record<T>});
        ++count_;
        return record;
    }

    // Charges the budget for one T exactly as make<T> does, without making it: for a record that
    // the reader shares where it once made a copy, so that every scene still reaches the budget
    // at the same place. Throws Scene_Memory_Exhausted as make does.
    template <class T>
    void charge_as_made() {
        const std::size_t bytes = record_bytes(sizeof(T));
        claim_scene_memory(bytes);
        charged_ += bytes;
    }

    // The number of records made.
    std::size_t size() const { return count_; }

  private:
    struct Item {
        void* record;
        void (*destroy)(void*);
    };
    // What one record costs: itself, the allocator's header, and its entry in items_ with the
    // room the vector keeps for growth (up to as much again). The budget keeps this measure
    // whatever the records are actually stored in, so a scene passes it at the same record.
    static constexpr std::size_t record_bytes(std::size_t size) {
        return size + 16 + 2 * sizeof(Item);
    }
    template <class T>
    static void destroy_record(void* record) {
        static_cast<T*>(record)->~T();
    }

    // Records are laid one after the other in blocks of this size (a large mesh makes hundreds of
    // thousands of small records); a record larger than a quarter of it gets a block of its own.
    static constexpr std::size_t block_size = 64 * 1024;

    void* allocate(std::size_t size, std::size_t alignment) {
        std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
        if (current_ == nullptr || at + size > block_size) {
            if (4 * size > block_size) return new_block(size);
            current_ = new_block(block_size);
            at = 0;
        }
        used_ = at + size;
        return current_ + at;
    }
    // Left uninitialized: every record is constructed in place.
    std::byte* new_block(std::size_t size) {
        blocks_.emplace_back(new std::byte[size]);
        return blocks_.back().get();
    }

    std::size_t charged_ = 0;
    std::size_t count_ = 0;
    // Records whose destructor has work to do; the others are simply dropped with the blocks.
    std::vector<Item> items_;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* current_ = nullptr;
    std::size_t used_ = 0;
};

}  // namespace lumiko
