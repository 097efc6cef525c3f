// The intersection queue: heap order, ties, the full-queue overwrite and the pool.
#include "geometry/prioq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/geometry_fixture.h"
#include "run/exit_request.h"

namespace lumiko {
namespace {

// Only depth and point.x are set; every other field keeps the value a default-constructed
// Intersection gives it.
Intersection hit_at(double depth, int tag = 0) {
    Intersection hit;
    hit.depth = depth;
    // The tag tells equal-depth entries apart.
    hit.point = {static_cast<double>(tag), 0, 0};
    return hit;
}

// Pops the queue until it is empty and records each top's depth in order. The result is ascending
// exactly when the queue keeps heap order, and the queue is left empty.
std::vector<double> drain(Prioq& queue) {
    std::vector<double> depths;
    while (!prioq_empty(queue)) {
        depths.push_back(top_prioq(queue)->depth);
        pop_prioq(queue);
    }
    return depths;
}

using Prioq_Test = Geometry_Test;

TEST_F(Prioq_Test, PopsInDepthOrder) {
    Scoped_Prioq queue;
    for (double d : {5.0, 3.0, 4.0}) push_prioq(*queue, hit_at(d));
    EXPECT_EQ(drain(*queue), (std::vector<double>{3, 4, 5}));
    // After the last pop, top_prioq gives nullptr rather than a stale entry.
    EXPECT_EQ(top_prioq(*queue), nullptr);
}

TEST_F(Prioq_Test, ManyDepthsComeOutSorted) {
    Scoped_Prioq queue;
    std::vector<double> pushed;
    // The fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same 100 depths on
    // every run.
    unsigned state = 12345;
    for (int i = 0; i < 100; ++i) {
        state = state * 1103515245u + 12345u;
        // The depths are whole numbers from 0 to 49. With 100 of them, at least 50 must repeat an
        // earlier value.
        const double depth = (state >> 16) % 50;  // plenty of ties
        pushed.push_back(depth);
        push_prioq(*queue, hit_at(depth));
    }
    std::sort(pushed.begin(), pushed.end());
    EXPECT_EQ(drain(*queue), pushed);
}

// The test does not fix which of the two equal-depth entries comes first. It checks only that both
// come out, with different tags, before the deeper one.
TEST_F(Prioq_Test, EqualPairComesOutBeforeADeeperEntry) {
    Scoped_Prioq queue;
    push_prioq(*queue, hit_at(2.0, 1));
    push_prioq(*queue, hit_at(2.0, 2));
    push_prioq(*queue, hit_at(3.0, 3));
    const double first_tag = top_prioq(*queue)->point.x;
    EXPECT_EQ(top_prioq(*queue)->depth, 2.0);
    pop_prioq(*queue);
    EXPECT_EQ(top_prioq(*queue)->depth, 2.0);
    EXPECT_NE(top_prioq(*queue)->point.x, first_tag);
    pop_prioq(*queue);
    EXPECT_EQ(top_prioq(*queue)->depth, 3.0);
}

TEST_F(Prioq_Test, QueueGivenBackComesBackEmpty) {
    Prioq* first = take_prioq(128);
    push_prioq(*first, hit_at(1.0));
    push_prioq(*first, hit_at(2.0));
    give_back_prioq(first);
    Prioq* again = take_prioq(128);
    // The queue handed back is the one taken next, so this also checks that give_back_prioq reset
    // it: current_entry 0 means no entries.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->current_entry, 0);
    EXPECT_TRUE(prioq_empty(*again));
    give_back_prioq(again);
}

TEST_F(Prioq_Test, RequestsAbove256AreRefused) {
    // 257 is refused with nullptr, but 256 is accepted. After it is given back, the pool again
    // counts 32 free queues.
    EXPECT_EQ(take_prioq(257), nullptr);
    Prioq* queue = take_prioq(256);
    ASSERT_NE(queue, nullptr);
    give_back_prioq(queue);
    EXPECT_EQ(free_queue_count(), 32);
}

TEST_F(Prioq_Test, The33rdQueueEndsTheRun) {
    std::vector<Prioq*> taken;
    for (int i = 0; i < 32; ++i) taken.push_back(take_prioq(128));
    // Stderr is captured before the failing take so that its message can be compared after the
    // throw.
    testing::internal::CaptureStderr();
    try {
        take_prioq(128);
        ADD_FAILURE() << "no Exit_Request";
    } catch (const Exit_Request& request) {
        EXPECT_EQ(request.status, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nOut of prioqs");
}

// Both Scoped_Prioq destructors run while the exception unwinds. The free count goes from 32 to 30
// and back to 32.
TEST_F(Prioq_Test, ScopedQueuesAreGivenBackWhenTheRunUnwinds) {
    try {
        Scoped_Prioq outer;
        Scoped_Prioq inner;
        EXPECT_EQ(free_queue_count(), 30);
        throw Exit_Request{1};
    } catch (const Exit_Request&) {
    }
    EXPECT_EQ(free_queue_count(), 32);
}

// A full queue keeps its size: the newest entry overwrites the last occupied slot.
class Full_Prioq_Test : public Geometry_Test, public testing::WithParamInterface<std::uint16_t> {};

TEST_P(Full_Prioq_Test, OverwritesTheLastSlot) {
    const std::uint16_t request = GetParam();
    // The number of entries that fill the queue is one less than the smaller of the request and
    // prioq_slots. For example, a request of 32, if prioq_slots is at least 32, gives 31 entries
    // with depths 1 to 31.
    const int usable = (request < prioq_slots ? request : prioq_slots) - 1;
    Scoped_Prioq queue(request);
    // Increasing depths stay where they are pushed, so the deepest is in the last slot.
    for (int i = 1; i <= usable; ++i) push_prioq(*queue, hit_at(i));
    // The queue is full, so 0.5 overwrites the slot holding depth usable. The count stays the
    // same, and the drained depths are 0.5 then 1 to usable − 1.
    push_prioq(*queue, hit_at(0.5));
    EXPECT_EQ(queue->current_entry, usable);
    std::vector<double> expected{0.5};
    for (int i = 1; i < usable; ++i) expected.push_back(i);
    EXPECT_EQ(drain(*queue), expected);
}

INSTANTIATE_TEST_SUITE_P(Requests, Full_Prioq_Test, testing::Values(32, 128, 256));

// requeue_prioq must leave a queue as popping its entries one by one into an empty queue does,
// slot for slot: equal depths then come out in the same order whichever way the hits went.
struct Requeue_Case {
    const char* name;
    // Each depth pushed gets a tag, which is its position counted from 1.
    std::vector<double> depths;  // pushed in this order, tagged 1, 2, 3, ...
};

class Requeue_Test : public Geometry_Test, public testing::WithParamInterface<Requeue_Case> {};

// Reads the raw slots 1 to current_entry, so two queues compare by their layout and not merely by
// their pop order.
std::vector<double> slot_tags(const Prioq& queue) {
    std::vector<double> tags;
    for (int i = 1; i <= queue.current_entry; ++i) tags.push_back(queue.entries[i].point.x);
    return tags;
}

// Both queues get identical pushes. One is emptied pop by pop into a fresh queue; the other is
// rebuilt in place by requeue_prioq.
TEST_P(Requeue_Test, LeavesTheQueueAsMovingItsEntriesAcross) {
    Scoped_Prioq source;
    Scoped_Prioq requeued;
    int tag = 0;
    for (double depth : GetParam().depths) {
        ++tag;
        push_prioq(*source, hit_at(depth, tag));
        push_prioq(*requeued, hit_at(depth, tag));
    }
    Scoped_Prioq moved;
    while (const Intersection* top = top_prioq(*source)) {
        push_prioq(*moved, *top);
        pop_prioq(*source);
    }
    requeue_prioq(*requeued);
    EXPECT_EQ(requeued->current_entry, moved->current_entry);
    EXPECT_EQ(slot_tags(*requeued), slot_tags(*moved));
}

std::vector<double> many_ties() {
    std::vector<double> depths;
    // Gives only five distinct depths, 0 to 4. Since 37 and 5 share no factor, the residues cycle,
    // and each depth appears 25 or 26 times among the 127 entries.
    for (int i = 0; i < 127; ++i) depths.push_back((i * 37) % 5);
    return depths;
}

INSTANTIATE_TEST_SUITE_P(
    Queues, Requeue_Test,
    testing::Values(Requeue_Case{"Empty", {}}, Requeue_Case{"One", {2}},
                    Requeue_Case{"EqualPair", {2, 2}}, Requeue_Case{"ThreeEqual", {2, 2, 2}},
                    Requeue_Case{"FarNearPairsOfThreeSpheres", {6, 4, 6, 4, 6, 4}},
                    Requeue_Case{"NotANumberAmongThem", {5, std::nan(""), 3, 1, 4, 2}},
                    Requeue_Case{"FullQueueOfTies", many_ties()}),
    [](const testing::TestParamInfo<Requeue_Case>& info) { return info.param.name; });

}  // namespace
}  // namespace lumiko
