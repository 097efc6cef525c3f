// The bounding hierarchy against testing every object: for many rays through a list of spheres,
// a plane, bounded, clipped, CSG and composite objects, the candidates come in list order, every
// object that reports a hit is among them, and the counters of the skipped objects' miss counts
// plus the candidates' tests equal the counters of testing the whole list.
#include "geometry/object_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/box_quads.h"
#include "geometry/csg.h"
#include "geometry/geometry_fixture.h"
#include "geometry/object.h"

namespace lumiko {
namespace {

// A fixed sequence of numbers in [0, 1), so the rays are the same on every run.
class Sequence {
  public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

  private:
    std::uint64_t state_ = 12345;
};

bool same_counters(const Statistics& a, const Statistics& b) {
    for (Counter Statistics::*counter : statistics_counters) {
        if (a.*counter != b.*counter) return false;
    }
    return true;
}

// Every object's hits along the ray, in list order, and the counters of testing them all.
struct Whole_List {
    std::vector<std::vector<double>> hits;
    Statistics counted;
};

Whole_List test_whole_list(Object* head, const Ray& ray) {
    Whole_List whole;
    const Statistics before = trace().statistics;
    for (Object* o = head; o != nullptr; o = o->next_object) whole.hits.push_back(hit_depths(*o, ray));
    whole.counted = trace().statistics;
    for (Counter Statistics::*counter : statistics_counters) whole.counted.*counter -= before.*counter;
    return whole;
}

// Testing only the candidates at `positions` (and counting the others' miss counts) stands for
// testing the whole list: the positions increase, and the hits and counters are the same.
::testing::AssertionResult stands_for_whole_list(const Object_Search& search,
                                                 const std::vector<std::uint32_t>& positions,
                                                 const Ray& ray, const Whole_List& whole) {
    const Statistics before = trace().statistics;
    search.total_miss_counts().add_to(trace().statistics);
    std::vector<std::vector<double>> found(search.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0 && !(positions[i - 1] < positions[i])) {
            return ::testing::AssertionFailure() << "candidates out of order";
        }
        search.miss_counts(positions[i]).subtract_from(trace().statistics);
        found[positions[i]] = hit_depths(*search.object(positions[i]), ray);
    }
    Statistics counted = trace().statistics;
    for (Counter Statistics::*counter : statistics_counters) counted.*counter -= before.*counter;
    if (found != whole.hits) return ::testing::AssertionFailure() << "other hits";
    if (!same_counters(counted, whole.counted)) return ::testing::AssertionFailure() << "other counters";
    return ::testing::AssertionSuccess();
}

class Object_Search_Test : public Geometry_Test {
  protected:
    Object* object_of(Shape* shape) {
        Object* o = create_object(arena, nullptr);
        o->shape = shape;
        shape->parent_object = o;
        return o;
    }

    void append(Object*& head, Object*& tail, Object* o) {
        (head == nullptr ? head : tail->next_object) = o;
        tail = o;
    }

    // Spheres on a grid of `columns` × 4, a plane, an object bounded by a sphere, one clipped by
    // a sphere, a CSG difference, and a composite of `members` spheres and one bounded sphere.
    Object* scene(int columns = 5, int members = 6) {
        Object* head = nullptr;
        Object* tail = nullptr;
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < 4; ++j) append(head, tail, object_of(sphere({i * 2.0, j * 1.5, 4}, 0.6)));
        }
        append(head, tail, object_of(plane({0, 1, 0}, -1)));
        Object* bounded = object_of(sphere({3, 3, 8}, 1));
        bounded->bounding_shapes = sphere({3, 3, 8}, 1.5);
        append(head, tail, bounded);
        Object* clipped = object_of(sphere({6, 1, 6}, 1));
        clipped->clipping_shapes = sphere({6, 1.5, 6}, 1);
        append(head, tail, clipped);
        CSG* difference = create_csg_intersection(arena);
        Sphere* outer = sphere({1, 5, 6}, 1.2);
        Sphere* inner = sphere({1, 5, 5.5}, 0.8);
        inner->invert();
        outer->next_shape = inner;
        difference->shapes = outer;
        Object* csg_object = create_object(arena, nullptr);
        csg_object->shape = difference;
        set_csg_parent(*difference, csg_object);
        append(head, tail, csg_object);
        Composite* group = create_composite(arena);
        Object* member_head = nullptr;
        Object* member_tail = nullptr;
        for (int k = 0; k < members; ++k) {
            append(member_head, member_tail,
                   object_of(sphere({-3 + (k % 10) * 0.7, 2 + (k / 10) * 0.9, 10}, 0.5)));
        }
        Object* bounded_member = object_of(sphere({0, 0, 12}, 0.5));
        bounded_member->bounding_shapes = sphere({0, 0, 12}, 0.7);
        append(member_head, member_tail, bounded_member);
        group->objects = member_head;
        append(head, tail, group);
        return head;
    }
};

// Short lists are scanned box by box, longer ones searched through the tree; the boxes are
// tested on the wide vector unit where the processor has one, and on the narrow one.
struct Search_Case {
    const char* name;
    int columns;
    int members;
    bool narrow;
    friend void PrintTo(const Search_Case& c, std::ostream* out) { *out << c.name; }
};

class Object_Search_Cases : public Object_Search_Test,
                            public ::testing::WithParamInterface<Search_Case> {
  protected:
    void SetUp() override {
        Object_Search_Test::SetUp();
        box_quads_force_narrow(GetParam().narrow);
    }
    void TearDown() override {
        box_quads_force_narrow(false);
        Object_Search_Test::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Lists, Object_Search_Cases,
                         ::testing::Values(Search_Case{"Scanned", 5, 6, false},
                                           Search_Case{"ScannedNarrow", 5, 6, true},
                                           Search_Case{"ScannedWithSurfaceTables", 10, 6, false},
                                           Search_Case{"ScannedWithSurfaceTablesNarrow", 10, 6, true},
                                           Search_Case{"Tree", 40, 140, false},
                                           Search_Case{"TreeNarrow", 40, 140, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Object_Search_Cases, SkippingObjectsChangesNoHitAndNoCounter) {
    Object* head = scene(GetParam().columns, GetParam().members);
    Trace_Preparation with_hierarchy{{0, 0, 0}, 1, true};
    Trace_Preparation without{{0, 0, 0}, 1, false};
    // Rays of four kinds: from anywhere; from the view point, which long lists find through a
    // table of directions around it; shadow rays, which pass through their light, found
    // through a table around the light; and rays leaving an object, which lists of middling
    // length find through a table around that object when they start in or near its box.
    const Vector view_point{4, 3, -6};
    Object* light = create_object(arena, nullptr);
    light->object_center = {5, 9, 7};
    Object_Search search(head, false);
    search.build_direction_tables(view_point, light, true);
    Sequence numbers;
    int rays_with_candidates_skipped = 0;
    for (int r = 0; r < 4000; ++r) {
        Vector origin{numbers.next() * 14 - 4, numbers.next() * 10 - 2, numbers.next() * 16 - 4};
        Vector direction = normalize({numbers.next() - 0.5, numbers.next() - 0.5, numbers.next() - 0.5});
        const bool shadow_ray = r % 4 == 2;
        if (r % 4 == 1) origin = view_point;
        if (shadow_ray) direction = normalize(light->object_center - origin);
        const Object* leaving = nullptr;
        Bounding_Box box;
        if (r % 4 == 3 && search.object((r / 4) % search.size())->bounding_box(box)) {
            // In the object's box, or up to half its size beyond it (where the table cannot serve).
            leaving = search.object((r / 4) % search.size());
            const Vector size = box.upper - box.lower;
            origin = box.lower + Vector{(numbers.next() * 2 - 0.5) * size.x,
                                        (numbers.next() * 2 - 0.5) * size.y,
                                        (numbers.next() * 2 - 0.5) * size.z};
        }
        const Ray ray = make_ray(origin, direction);

        for (Object* o = head; o != nullptr; o = o->next_object) o->prepare_for_trace(without);
        reset_trace_state();
        const Whole_List whole = test_whole_list(head, ray);

        for (Object* o = head; o != nullptr; o = o->next_object) o->prepare_for_trace(with_hierarchy);
        reset_trace_state();
        std::vector<std::uint32_t> positions;
        {
            // The lighting code names the shadow ray it tests, its light and its direction before
            // it was made unit length this way (half the shadow rays here without the last).
            const Vector towards = light->object_center - origin;
            trace().shadow_ray = shadow_ray ? &ray : nullptr;
            trace().shadow_light = shadow_ray ? light : nullptr;
            trace().shadow_towards = shadow_ray && r % 8 == 2 ? &towards : nullptr;
            trace().leaving_object = leaving;
            Candidate_List candidates(search, ray);
            trace().shadow_ray = nullptr;
            trace().shadow_light = nullptr;
            trace().shadow_towards = nullptr;
            trace().leaving_object = nullptr;
            for (std::uint32_t p; candidates.next(p);) positions.push_back(p);
        }
        if (positions.size() < search.size()) ++rays_with_candidates_skipped;
        ASSERT_TRUE(stands_for_whole_list(search, positions, ray, whole)) << "ray " << r;
    }
    // The rays do exercise the skipping.
    EXPECT_GT(rays_with_candidates_skipped, 1300);
}

// The primary rays of a picture line take their candidates from masks found for the whole line
// at once. A mask may hold objects whose boxes the ray misses (testing them counts what skipping
// would), but testing what it holds must give every hit and every counter of testing the whole
// list, from view points outside the objects' boxes and inside one.
TEST_P(Object_Search_Cases, LineMasksChangeNoHitAndNoCounter) {
    Object* head = scene(GetParam().columns, GetParam().members);
    Object_Search search(head, false);
    constexpr int width = 48;
    constexpr int height = 36;
    std::vector<std::uint64_t> masks(width * std::max<std::size_t>(search.mask_words(), 1));
    const Vector up{0, 1, 0};
    const Vector right{1.3333, 0, 0};
    if (search.mask_words() == 0) {
        // Too long a list: no masks.
        EXPECT_FALSE(search.fan_candidates({0, 0, -6}, {0, 0, 1}, right, 24, 48, width, masks.data()));
        return;
    }
    struct View {
        Vector location;
        Vector direction;
    };
    const View views[] = {{{4, 3, -6}, {0, 0, 1}},
                          {{4, 9, -3}, {0, -0.7, 0.7}},
                          {{1, 5, 5.8}, {0.2, 0, 1}},  // inside the CSG object's box
                          {{30, 3, 4}, {-1, 0, 0.1}}};
    int tested = 0;
    int skipped = 0;
    for (const View& view : views) {
        const Trace_Preparation preparation{view.location, 1, true};
        for (Object* o = head; o != nullptr; o = o->next_object) o->prepare_for_trace(preparation);
        const Vector view_right = normalize(cross(up, view.direction)) * 1.3333;
        const Vector view_up = normalize(cross(view.direction, view_right));
        for (int y = 0; y < height; y += 5) {
            // As the render loop makes its primary rays.
            const double sy = ((height - 1 - y) - 0.5 * height) / height;
            const Vector across = view.direction + sy * view_up;
            ASSERT_TRUE(search.fan_candidates(view.location, across, view_right, 0.5 * width, width,
                                              width, masks.data()));
            for (int x = 0; x < width; ++x) {
                const double sx = (x - 0.5 * width) / width;
                Ray ray;
                ray.initial = view.location;
                ray.direction = normalize(across + sx * view_right);

                reset_trace_state();
                trace().primary_ray = &ray;
                const Whole_List whole = test_whole_list(head, ray);

                reset_trace_state();
                trace().primary_ray = &ray;
                std::vector<std::uint32_t> positions;
                {
                    trace().fan_search = &search;
                    trace().fan_mask = masks.data() + x * search.mask_words();
                    Candidate_List candidates(search, ray);
                    trace().fan_search = nullptr;
                    trace().fan_mask = nullptr;
                    for (std::uint32_t p; candidates.next(p);) positions.push_back(p);
                }
                ASSERT_TRUE(stands_for_whole_list(search, positions, ray, whole))
                    << "line " << y << " pixel " << x;
                ++tested;
                skipped += static_cast<int>(search.size() - positions.size());
            }
        }
    }
    // The masks do leave most objects out.
    EXPECT_GT(skipped, tested * static_cast<int>(search.size()) / 2);
}

TEST_F(Object_Search_Test, NoLineMasksForAFanThatCannotBeBounded) {
    Object* head = object_of(sphere({0, 0, 5}, 1));
    Object_Search search(head, false);
    std::vector<std::uint64_t> masks(32);
    const Vector o{0, 0, 0};
    // Directions along the line itself, and numbers that are not finite.
    EXPECT_FALSE(search.fan_candidates(o, {1, 0, 0}, {2, 0, 0}, 16, 32, 32, masks.data()));
    EXPECT_FALSE(search.fan_candidates(o, {0, 0, NAN}, {1, 0, 0}, 16, 32, 32, masks.data()));
    EXPECT_FALSE(search.fan_candidates({INFINITY, 0, 0}, {0, 0, 1}, {1, 0, 0}, 16, 32, 32, masks.data()));
    EXPECT_TRUE(search.fan_candidates(o, {0, 0, 1}, {1, 0, 0}, 16, 32, 32, masks.data()));
    // The sphere's box straight ahead spans directions −0.25 ... 0.25 across (pixels 8 to 24),
    // which the masks widen by a pixel or two each way.
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(masks[k], k >= 6 && k <= 26 ? 1u : 0u) << "pixel " << k;
    }
}

// Every nested composite holds a queue while its members are searched, and the innermost
// object one more: 31 levels need 32 queues, the whole pool, before the caller's own.
TEST_F(Object_Search_Test, NestedCompositesCountTheirQueues) {
    Object* inner = object_of(sphere({0, 0, 0}, 1));
    EXPECT_EQ(inner->queue_depth(), 1);
    Object* nested = inner;
    for (int level = 1; level <= 31; ++level) {
        Composite* c = create_composite(arena);
        c->objects = nested;
        nested = c;
    }
    EXPECT_EQ(nested->queue_depth(), 32);
    Object* bounded = object_of(sphere({0, 0, 0}, 1));
    CSG* bound = create_csg_intersection(arena);
    bound->shapes = sphere({0, 0, 0}, 2);
    bounded->bounding_shapes = bound;
    // The bounding CSG is tested through a queue of its own, and collects in another.
    EXPECT_EQ(bounded->queue_depth(), 2);
}

}  // namespace
}  // namespace lumiko
