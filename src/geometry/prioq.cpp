// The intersection priority queue and its pool.
#include "geometry/prioq.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "run/exit_request.h"

namespace lumiko {

Prioq_Pool main_prioq_pool;
thread_local constinit Prioq_Pool* current_prioq_pool = &main_prioq_pool;

namespace {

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
    Prioq_Pool& pool = prioq_pool();
    pool.free_list = nullptr;
    for (Prioq& queue : pool.queues) {
        queue.current_entry = 0;
        queue.max_entries = 0;
        queue.next_free = pool.free_list;
        pool.free_list = &queue;
    }
}

void out_of_prioqs() {
    std::fprintf(stderr, "\nOut of prioqs");
    throw Exit_Request{1};
}

void push_prioq(Prioq& queue, const Intersection& hit) {
    ++queue.current_entry;
    // A full queue overwrites its last occupied slot rather than grow.
    if (queue.current_entry >= queue_limit(queue)) --queue.current_entry;
    // A limit of 0 or 1 leaves no usable slot: nothing can be stored.
    if (queue.current_entry == 0) return;
    queue.entries[queue.current_entry] = hit;
    // Alone in the queue, the hit has nothing to be ordered against.
    if (queue.current_entry > 1) restore_heap(queue, queue.current_entry);
}

void pop_prioq(Prioq& queue) {
    if (queue.current_entry == 0) return;
    queue.entries[1] = queue.entries[queue.current_entry];
    --queue.current_entry;
    restore_heap(queue, 1);
}

void requeue_entries(Prioq& queue) {
    const int count = queue.current_entry;
    // Each popped entry goes into the slot that the pop has just freed at the end, so the
    // entries end up in popping order from the last slot down; reversing puts the first in
    // slot 1.
    while (queue.current_entry > 0) {
        const Intersection top = queue.entries[1];
        const int last = queue.current_entry;
        pop_prioq(queue);
        queue.entries[last] = top;
    }
    std::reverse(queue.entries.begin() + 1, queue.entries.begin() + count + 1);
    // Pushing them in that order, each already in the slot a push puts it in. Depths in
    // popping order move nothing here, but a depth that is not a number can leave the popping
    // order unsorted, and then these steps exchange what the pushes would have exchanged.
    for (int k = 1; k <= count; ++k) {
        queue.current_entry = static_cast<std::uint16_t>(k);
        restore_heap(queue, k);
    }
}

}  // namespace lumiko
