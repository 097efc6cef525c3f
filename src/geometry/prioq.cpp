// The intersection priority queue and its pool.
#include "geometry/prioq.h"

#include <cstdio>
#include <utility>

#include "driver/exit_request.h"

namespace lumiko {

Prioq_Pool prioq_pool;

namespace {

// Requests above this are refused outright.
constexpr std::uint16_t largest_request = 256;

int queue_limit(const Prioq& queue) {
    return queue.max_entries < prioq_slots ? queue.max_entries : prioq_slots;
}

// Moves the entry at slot i down, then up, until the heap holds. Entries of equal depth are
// never exchanged, so which of two equal hits comes out first follows from the order of pushes
// and pops; the renderer's choice between coincident surfaces depends on that.
void restore_heap(Prioq& queue, int i) {
    auto& e = queue.entries;
    const int current = queue.current_entry;
    if (2 * i < queue_limit(queue) && 2 * i <= current) {
        int c = 2 * i;
        if (2 * i + 1 <= current && e[2 * i + 1].depth <= e[2 * i].depth) c = 2 * i + 1;
        if (e[c].depth < e[i].depth) {
            std::swap(e[c], e[i]);
            restore_heap(queue, c);
        }
    }
    if (i >= 2) {
        const int p = i / 2;
        if (e[p].depth > e[i].depth) {
            std::swap(e[p], e[i]);
            restore_heap(queue, p);
        }
    }
}

}  // namespace

void create_prioq_pool() {
    prioq_pool.free_list = nullptr;
    for (Prioq& queue : prioq_pool.queues) {
        queue.current_entry = 0;
        queue.max_entries = 0;
        queue.next_free = prioq_pool.free_list;
        prioq_pool.free_list = &queue;
    }
}

Prioq* take_prioq(std::uint16_t max_entries) {
    if (max_entries > largest_request) return nullptr;
    Prioq* queue = prioq_pool.free_list;
    if (queue == nullptr) {
        std::fprintf(stderr, "\nOut of prioqs");
        throw Exit_Request{1};
    }
    prioq_pool.free_list = queue->next_free;
    queue->next_free = nullptr;
    queue->max_entries = max_entries;
    queue->current_entry = 0;
    return queue;
}

void give_back_prioq(Prioq* queue) {
    queue->next_free = prioq_pool.free_list;
    prioq_pool.free_list = queue;
}

void push_prioq(Prioq& queue, const Intersection& hit) {
    ++queue.current_entry;
    // A full queue overwrites its last occupied slot rather than grow.
    if (queue.current_entry >= queue_limit(queue)) --queue.current_entry;
    // A limit of 0 or 1 leaves no usable slot: nothing can be stored.
    if (queue.current_entry == 0) return;
    queue.entries[queue.current_entry] = hit;
    restore_heap(queue, queue.current_entry);
}

const Intersection* top_prioq(const Prioq& queue) {
    if (queue.current_entry == 0) return nullptr;
    return &queue.entries[1];
}

void pop_prioq(Prioq& queue) {
    if (queue.current_entry == 0) return;
    queue.entries[1] = queue.entries[queue.current_entry];
    --queue.current_entry;
    restore_heap(queue, 1);
}

bool prioq_empty(const Prioq& queue) { return queue.current_entry == 0; }

}  // namespace lumiko
