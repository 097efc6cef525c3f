// The intersection priority queue: a binary min-heap of hits ordered by depth, nearest on top,
// and the fixed pool of queues that every search takes one from and gives back, so that no
// queue is allocated or freed while rendering.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/ray.h"

namespace lumiko {

inline constexpr int prioq_pool_size = 32;
// Slots per queue; slot 0 is never used, so a queue holds at most prioq_slots - 1 entries.
inline constexpr int prioq_slots = 128;
// The request every search makes.
inline constexpr std::uint16_t prioq_request = 128;

struct Prioq {
    Prioq* next_free = nullptr;  // link in the pool's free list while not taken
    std::array<Intersection, prioq_slots> entries{};
    std::uint16_t current_entry = 0;  // number of entries, also the last occupied slot
    std::uint16_t max_entries = 0;    // what the user asked for
};

struct Prioq_Pool {
    std::array<Prioq, prioq_pool_size> queues{};
    Prioq* free_list = nullptr;
};

// Every worker takes its queues from its own pool, through a thread-local handle; the thread that
// starts the run (and every thread that binds none) uses the main pool.
extern Prioq_Pool main_prioq_pool;
extern thread_local constinit Prioq_Pool* current_prioq_pool;

inline Prioq_Pool& prioq_pool() { return *current_prioq_pool; }

// Puts all 32 queues of the calling thread's pool on its free list (start-up, the start of
// every test, and a worker's start).
void create_prioq_pool();

// Binds a pool to the calling thread for one scope and puts back the one bound before.
class Prioq_Pool_Binding {
  public:
    explicit Prioq_Pool_Binding(Prioq_Pool& pool) : previous_(current_prioq_pool) {
        current_prioq_pool = &pool;
    }
    ~Prioq_Pool_Binding() { current_prioq_pool = previous_; }
    Prioq_Pool_Binding(const Prioq_Pool_Binding&) = delete;
    Prioq_Pool_Binding& operator=(const Prioq_Pool_Binding&) = delete;

  private:
    Prioq_Pool* previous_;
};

// Prints "\nOut of prioqs" on standard error and throws Exit_Request{1}.
[[noreturn]] void out_of_prioqs();

// Requests above this are refused outright.
inline constexpr std::uint16_t largest_prioq_request = 256;

// Takes the first free queue with the given limit; nullptr for a request above 256. With no
// queue free, prints "\nOut of prioqs" on standard error and throws Exit_Request{1}. Taking,
// giving back, top and empty are inline: every object tested along every ray uses them.
inline Prioq* take_prioq(std::uint16_t max_entries) {
    if (max_entries > largest_prioq_request) return nullptr;
    Prioq_Pool& pool = prioq_pool();
    Prioq* queue = pool.free_list;
    if (queue == nullptr) out_of_prioqs();
    pool.free_list = queue->next_free;
    queue->next_free = nullptr;
    queue->max_entries = max_entries;
    queue->current_entry = 0;
    return queue;
}

// Ends the run as take_prioq would when no queue is free; for a search that would take a
// queue and give it back unused.
inline void require_free_prioq() {
    if (prioq_pool().free_list == nullptr) out_of_prioqs();
}

inline void give_back_prioq(Prioq* queue) {
    Prioq_Pool& pool = prioq_pool();
    queue->next_free = pool.free_list;
    pool.free_list = queue;
}

// Copies the hit in. When the queue is full the new hit replaces the one in the last occupied
// slot, and the heap is restored from there.
void push_prioq(Prioq& queue, const Intersection& hit);

// The nearest hit or nullptr; valid until the next push or pop.
inline const Intersection* top_prioq(const Prioq& queue) {
    if (queue.current_entry == 0) return nullptr;
    return &queue.entries[1];
}

// Removes the top entry; the queue must not be empty.
void pop_prioq(Prioq& queue);

inline bool prioq_empty(const Prioq& queue) { return queue.current_entry == 0; }

// Forgets every entry, as a queue given back and taken again would.
inline void clear_prioq(Prioq& queue) { queue.current_entry = 0; }

// Leaves the queue as an empty queue of the same limit would be after this queue's entries were
// popped one by one and pushed into it. So a search may collect its hits in the caller's empty
// queue rather than in a queue of its own, and leave the caller's queue, ties and all, exactly
// as moving the hits across would have. One entry, or two in heap order, pop in slot order and
// land in the same slots again, so only longer queues have anything to do.
void requeue_entries(Prioq& queue);
inline void requeue_prioq(Prioq& queue) {
    if (queue.current_entry > 2) requeue_entries(queue);
}

// A queue taken for one scope and given back when the scope ends, on every path (including an
// Exit_Request unwinding through it).
class Scoped_Prioq {
  public:
    explicit Scoped_Prioq(std::uint16_t max_entries = prioq_request)
        : queue_(take_prioq(max_entries)) {}
    ~Scoped_Prioq() {
        if (queue_ != nullptr) give_back_prioq(queue_);
    }
    Scoped_Prioq(const Scoped_Prioq&) = delete;
    Scoped_Prioq& operator=(const Scoped_Prioq&) = delete;

    // nullptr only for a request above 256.
    Prioq* get() const { return queue_; }
    Prioq& operator*() const { return *queue_; }
    Prioq* operator->() const { return queue_; }

  private:
    Prioq* queue_;
};

}  // namespace lumiko
