// Building and searching the bounding hierarchy.
#include "geometry/object_search.h"

#include <algorithm>
#include <array>
#include <bit>

#include <emmintrin.h>

#include "geometry/object.h"

namespace lumiko {

namespace {

thread_local std::vector<std::uint32_t> candidate_scratch;

// Leaves hold this many objects at most: one, so that every item is tested beside its sibling
// in one pair test.
constexpr std::uint32_t leaf_size = 1;
constexpr int max_sah_depth = 40;

Vector box_centre(const Bounding_Box& box) { return 0.5 * (box.lower + box.upper); }

// box_union for the finite boxes of the hierarchy, with plain comparisons (std::fmin and
// std::fmax are calls, and building over a large mesh makes millions of unions).
Bounding_Box join(const Bounding_Box& a, const Bounding_Box& b) {
    const auto smaller = [](double x, double y) { return x < y ? x : y; };
    const auto larger = [](double x, double y) { return x > y ? x : y; };
    return {{smaller(a.lower.x, b.lower.x), smaller(a.lower.y, b.lower.y), smaller(a.lower.z, b.lower.z)},
            {larger(a.upper.x, b.upper.x), larger(a.upper.y, b.upper.y), larger(a.upper.z, b.upper.z)}};
}

// A box no ray meets: every slab's near bound is +∞ and its far bound −∞.
Bounding_Box empty_box() {
    return {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
}

}  // namespace

Object_Search::Object_Search(Object* head, bool shadow_prefixes) {
    for (Object* o = head; o != nullptr; o = o->next_object) objects_.push_back(o);
    miss_.resize(objects_.size());
    if (shadow_prefixes) prefixes_.resize(objects_.size() + 1);
    const bool scanned = objects_.size() <= max_scanned;
    std::vector<Bounding_Box> scan_boxes;
    for (std::uint32_t i = 0; i < objects_.size(); ++i) {
        Object& object = *objects_[i];
        object.list_position = i;
        Bounding_Box box;
        if (object.bounding_box(box)) {
            object.add_miss_counts(miss_[i]);
            items_.push_back({box, i});
        } else {
            unboxed_.push_back(i);
            box = empty_box();
        }
        if (scanned) scan_boxes.push_back(box);
        total_miss_ += miss_[i];
        if (shadow_prefixes) prefixes_[i + 1] = total_miss_;
    }
    if (scanned) {
        build_scan(scan_boxes);
        std::vector<Item>().swap(items_);
    } else if (!items_.empty()) {
        nodes_.reserve(2 * items_.size());
        nodes_.emplace_back();
        build(0, 0, static_cast<std::uint32_t>(items_.size()), 0);
        // Leaves hold one object each.
        pairs_.reserve(items_.size());
        pairs_.emplace_back();
        set_child(0, 0, nodes_[0].box, 0);
        // Child 1 is an empty box, which no ray meets: its slabs are +∞ on the near side and
        // −∞ on the far side.
        for (int axis = 0; axis < 3; ++axis) {
            pairs_[0].bounds[0][axis][1] = INFINITY;
            pairs_[0].bounds[1][axis][1] = -INFINITY;
        }
        pairs_[0].child[1] = 0;
        pairs_[0].is_object[1] = 1;
        std::vector<Node>().swap(nodes_);
        std::vector<Item>().swap(items_);
    }
}

// The boxes of a short list, two by two in list order.
void Object_Search::build_scan(const std::vector<Bounding_Box>& boxes) {
    for (std::uint32_t position : unboxed_) unboxed_mask_ |= std::uint64_t{1} << position;
    scan_.resize((boxes.size() + 1) / 2);
    for (std::size_t i = 0; i < 2 * scan_.size(); ++i) {
        const Bounding_Box box = i < boxes.size() ? boxes[i] : empty_box();
        Pair_Node& pair = scan_[i / 2];
        const int c = static_cast<int>(i % 2);
        const double bounds[2][3] = {{box.lower.x, box.lower.y, box.lower.z},
                                     {box.upper.x, box.upper.y, box.upper.z}};
        for (int side = 0; side < 2; ++side) {
            for (int axis = 0; axis < 3; ++axis) pair.bounds[side][axis][c] = bounds[side][axis];
        }
        pair.child[c] = static_cast<std::uint32_t>(i);
        pair.is_object[c] = 1;
    }
}

// Fills node `index` with items begin ... end − 1 and builds its children.
void Object_Search::build(std::uint32_t index, std::uint32_t begin, std::uint32_t end,
                          int depth) {
    Bounding_Box box = items_[begin].box;
    Bounding_Box centres{box_centre(box), box_centre(box)};
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        box = join(box, items_[i].box);
        const Vector c = box_centre(items_[i].box);
        centres = join(centres, {c, c});
    }
    nodes_[index].box = box;
    if (end - begin <= leaf_size) {
        nodes_[index].first_item = begin;
        nodes_[index].item_count = end - begin;
        return;
    }
    // Past a depth that a balanced tree of 2^40 leaves reaches, halve: the search's stack
    // holds a path of the tree.
    const std::uint32_t middle = split(begin, end, centres, depth < max_sah_depth);
    const std::uint32_t children = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    nodes_[index].first_item = children;
    nodes_[index].item_count = 0;
    build(children, begin, middle, depth + 1);
    build(children + 1, middle, end, depth + 1);
}

// Makes child c of pairs_[at] the node `node` of the tree as built, with its box.
void Object_Search::set_child(std::uint32_t at, int c, const Bounding_Box& box, std::uint32_t node) {
    const double bounds[2][3] = {{box.lower.x, box.lower.y, box.lower.z},
                                 {box.upper.x, box.upper.y, box.upper.z}};
    for (int side = 0; side < 2; ++side) {
        for (int axis = 0; axis < 3; ++axis) pairs_[at].bounds[side][axis][c] = bounds[side][axis];
    }
    if (nodes_[node].item_count != 0) {
        pairs_[at].child[c] = items_[nodes_[node].first_item].position;
        pairs_[at].is_object[c] = 1;
    } else {
        const std::uint32_t below = flatten(node);
        pairs_[at].child[c] = below;
        pairs_[at].is_object[c] = 0;
    }
}

// Copies the inner node `node` and every inner node below it into pairs_; returns where it went.
std::uint32_t Object_Search::flatten(std::uint32_t node) {
    const std::uint32_t at = static_cast<std::uint32_t>(pairs_.size());
    pairs_.emplace_back();
    const std::uint32_t left = nodes_[node].first_item;
    set_child(at, 0, nodes_[left].box, left);
    set_child(at, 1, nodes_[left + 1].box, left + 1);
    return at;
}

static double box_area(const Bounding_Box& box) {
    const Vector d = box.upper - box.lower;
    return d.x * d.y + d.y * d.z + d.z * d.x;
}

// Where to split items begin ... end − 1 (more than a leaf holds): along the longest side of the
// centres' extent, at the bin boundary with the least surface-area cost (the expected number of
// boxes a ray meets below), or at the median when the centres coincide.
std::uint32_t Object_Search::split(std::uint32_t begin, std::uint32_t end,
                                   const Bounding_Box& centres, bool by_cost) {
    const Vector extent = centres.upper - centres.lower;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    // The chosen coordinate through a member pointer: no branch on the axis per item.
    static constexpr double Vector::*coordinates[3] = {&Vector::x, &Vector::y, &Vector::z};
    const auto coordinate = coordinates[axis];
    const double low = centres.lower.*coordinate;
    const double width = extent.*coordinate;
    // The item's centre on the axis, as box_centre computes it.
    const auto centre = [coordinate](const Item& item) {
        return 0.5 * (item.box.lower.*coordinate + item.box.upper.*coordinate);
    };
    const auto by_centre = [&centre](const Item& a, const Item& b) {
        const double ca = centre(a);
        const double cb = centre(b);
        return ca < cb || (ca == cb && a.position < b.position);
    };
    // Two items end in the order of their centres either way below: the one whose centre is
    // lowest is alone in the first bin and the other alone in the last, so the cost split keeps
    // the first on the left, and the median orders them. Half the splits of a tree are these.
    if (end - begin == 2) {
        if (by_centre(items_[begin + 1], items_[begin])) std::swap(items_[begin], items_[begin + 1]);
        return begin + 1;
    }
    if (by_cost && width > 0.0) {
        constexpr int bins = 16;
        std::array<Bounding_Box, bins> bin_boxes;
        std::array<std::uint32_t, bins> bin_counts{};
        const auto bin_of = [&](const Item& item) {
            const int b = static_cast<int>(bins * ((centre(item) - low) / width));
            return std::clamp(b, 0, bins - 1);
        };
        for (std::uint32_t i = begin; i < end; ++i) {
            const int b = bin_of(items_[i]);
            bin_boxes[b] = bin_counts[b] == 0 ? items_[i].box : join(bin_boxes[b], items_[i].box);
            ++bin_counts[b];
        }
        // Costs of the splits after bin k, from the left and from the right. An empty bin
        // changes neither the box nor the count, so the cost of each side is computed again only
        // past a bin with items (most bins of a small range are empty).
        std::array<double, bins> left_cost{};
        Bounding_Box running{};
        std::uint32_t count = 0;
        double side_cost = 0.0;
        for (int k = 0; k < bins - 1; ++k) {
            if (bin_counts[k] != 0) {
                running = count == 0 ? bin_boxes[k] : join(running, bin_boxes[k]);
                count += bin_counts[k];
                side_cost = box_area(running) * count;
            }
            left_cost[k] = count == 0 ? 0.0 : side_cost;
        }
        double best_cost = INFINITY;
        int best = -1;
        count = 0;
        for (int k = bins - 1; k > 0; --k) {
            if (bin_counts[k] != 0) {
                running = count == 0 ? bin_boxes[k] : join(running, bin_boxes[k]);
                count += bin_counts[k];
                side_cost = box_area(running) * count;
            }
            const std::uint32_t left_count = (end - begin) - count;
            if (count == 0 || left_count == 0) continue;
            const double cost = left_cost[k - 1] + side_cost;
            if (cost < best_cost) {
                best_cost = cost;
                best = k;
            }
        }
        if (best > 0) {
            const auto first_right =
                std::partition(items_.begin() + begin, items_.begin() + end,
                               [&](const Item& item) { return bin_of(item) < best; });
            return static_cast<std::uint32_t>(first_right - items_.begin());
        }
    }
    const std::uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + middle, items_.begin() + end, by_centre);
    return middle;
}

std::uint32_t Object_Search::position_of(const Object* object) const {
    const std::uint32_t p = object->list_position;
    return p < objects_.size() && objects_[p] == object ? p : size();
}

namespace {

// A ray prepared for slab tests: for each axis the side of a box the ray enters by (the upper
// one when the direction is negative), so that no test needs a minimum or maximum per axis.
struct Slab_Ray {
    __m128d origin[3];
    __m128d inverse[3];
    double o[3];
    double inv[3];
    int near_side[3];
};

Slab_Ray make_slab_ray(const Ray& ray) {
    Slab_Ray r;
    const double o[3] = {ray.initial.x, ray.initial.y, ray.initial.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int axis = 0; axis < 3; ++axis) {
        r.o[axis] = o[axis];
        r.inv[axis] = 1.0 / d[axis];
        r.near_side[axis] = std::signbit(r.inv[axis]) ? 1 : 0;
        r.origin[axis] = _mm_set1_pd(r.o[axis]);
        r.inverse[axis] = _mm_set1_pd(r.inv[axis]);
    }
    return r;
}

// Whether the ray, from its origin on, meets each box of a pair: bit c of the result is child
// c's answer. Boxes are padded, so a ray grazing a face (where a zero direction component can
// make a slab bound not a number) is far from the shape inside and either answer is right.
inline int slab_meets_pair(const Slab_Ray& r, const double (&bounds)[2][3][2]) {
    __m128d near = _mm_setzero_pd();
    __m128d far = _mm_set1_pd(INFINITY);
    for (int axis = 0; axis < 3; ++axis) {
        const __m128d lower = _mm_load_pd(bounds[r.near_side[axis]][axis]);
        const __m128d upper = _mm_load_pd(bounds[1 - r.near_side[axis]][axis]);
        near = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(lower, r.origin[axis]), r.inverse[axis]), near);
        far = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(upper, r.origin[axis]), r.inverse[axis]), far);
    }
    return _mm_movemask_pd(_mm_cmple_pd(near, far));
}

}  // namespace

void Object_Search::scan_candidates(const Ray& ray, std::vector<std::uint32_t>& out) const {
    const Slab_Ray r = make_slab_ray(ray);
    std::uint64_t met = unboxed_mask_;
    for (std::size_t k = 0; k < scan_.size(); ++k) {
        met |= static_cast<std::uint64_t>(slab_meets_pair(r, scan_[k].bounds)) << (2 * k);
    }
    for (; met != 0; met &= met - 1) {
        out.push_back(static_cast<std::uint32_t>(std::countr_zero(met)));
    }
}

void Object_Search::find_candidates(const Ray& ray, std::vector<std::uint32_t>& out) const {
    const std::size_t start = out.size();
    if (!box_test_possible(ray)) {
        for (std::uint32_t i = 0; i < objects_.size(); ++i) out.push_back(i);
        return;
    }
    if (objects_.size() <= max_scanned) {
        scan_candidates(ray, out);
        return;
    }
    if (!pairs_.empty()) {
        const Slab_Ray r = make_slab_ray(ray);
        // The stack holds one path of the tree and a sibling beside each node on it: at most 40
        // levels split by cost, then levels that halve, 32 at most for a 32-bit count.
        std::array<std::uint32_t, 80> stack;
        int top = 0;
        std::uint32_t current = 0;
        // Walks down from `current`, going on with one child met and keeping the other on the
        // stack; takes the next node from the stack where neither child is a node met.
        for (;;) {
            const Pair_Node& node = pairs_[current];
            const int hits = slab_meets_pair(r, node.bounds);
            bool descend = false;
            for (int c = 0; c < 2; ++c) {
                if ((hits >> c & 1) == 0) continue;
                if (node.is_object[c] != 0) {
                    out.push_back(node.child[c]);
                } else if (!descend) {
                    current = node.child[c];
                    descend = true;
                } else {
                    stack[top++] = node.child[c];
                }
            }
            if (descend) continue;
            if (top == 0) break;
            current = stack[--top];
        }
    }
    out.insert(out.end(), unboxed_.begin(), unboxed_.end());
    if (out.size() - start > 1) std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

Candidate_List::Candidate_List(const Object_Search& search, const Ray& ray)
    : list_(&candidate_scratch), start_(candidate_scratch.size()) {
    search.find_candidates(ray, *list_);
}

}  // namespace lumiko
