// Building and searching the bounding hierarchy.
#include "geometry/object_search.h"

#include <algorithm>
#include <array>

#include "geometry/object.h"

namespace lumiko {

namespace {

thread_local std::vector<std::uint32_t> candidate_scratch;

// Leaves hold this many objects at most.
constexpr std::uint32_t leaf_size = 4;
constexpr int max_sah_depth = 40;

Vector box_centre(const Bounding_Box& box) { return 0.5 * (box.lower + box.upper); }

double axis_value(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

Object_Search::Object_Search(Object* head, bool shadow_prefixes) {
    for (Object* o = head; o != nullptr; o = o->next_object) objects_.push_back(o);
    miss_.resize(objects_.size());
    if (shadow_prefixes) prefixes_.resize(objects_.size() + 1);
    for (std::uint32_t i = 0; i < objects_.size(); ++i) {
        Object& object = *objects_[i];
        object.list_position = i;
        Bounding_Box box;
        if (object.bounding_box(box)) {
            object.add_miss_counts(miss_[i]);
            items_.push_back({box, i});
        } else {
            unboxed_.push_back(i);
        }
        total_miss_ += miss_[i];
        if (shadow_prefixes) prefixes_[i + 1] = total_miss_;
    }
    if (!items_.empty()) {
        nodes_.reserve(2 * items_.size());
        nodes_.emplace_back();
        build(0, 0, static_cast<std::uint32_t>(items_.size()), 0);
    }
}

// Fills node `index` with items begin ... end − 1 and builds its children.
void Object_Search::build(std::uint32_t index, std::uint32_t begin, std::uint32_t end,
                          int depth) {
    Bounding_Box box = items_[begin].box;
    Bounding_Box centres{box_centre(box), box_centre(box)};
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        box = box_union(box, items_[i].box);
        const Vector c = box_centre(items_[i].box);
        centres = box_union(centres, {c, c});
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
    const double low = axis_value(centres.lower, axis);
    const double width = axis_value(extent, axis);
    const auto by_centre = [axis](const Item& a, const Item& b) {
        const double ca = axis_value(box_centre(a.box), axis);
        const double cb = axis_value(box_centre(b.box), axis);
        return ca < cb || (ca == cb && a.position < b.position);
    };
    if (by_cost && width > 0.0) {
        constexpr int bins = 16;
        std::array<Bounding_Box, bins> bin_boxes;
        std::array<std::uint32_t, bins> bin_counts{};
        const auto bin_of = [&](const Item& item) {
            const int b = static_cast<int>(bins * ((axis_value(box_centre(item.box), axis) - low) / width));
            return std::clamp(b, 0, bins - 1);
        };
        for (std::uint32_t i = begin; i < end; ++i) {
            const int b = bin_of(items_[i]);
            bin_boxes[b] = bin_counts[b] == 0 ? items_[i].box : box_union(bin_boxes[b], items_[i].box);
            ++bin_counts[b];
        }
        // Costs of the splits after bin k, from the left and from the right.
        std::array<double, bins> left_cost{};
        Bounding_Box running{};
        std::uint32_t count = 0;
        for (int k = 0; k < bins - 1; ++k) {
            if (bin_counts[k] != 0) running = count == 0 ? bin_boxes[k] : box_union(running, bin_boxes[k]);
            count += bin_counts[k];
            left_cost[k] = count == 0 ? 0.0 : box_area(running) * count;
        }
        double best_cost = INFINITY;
        int best = -1;
        count = 0;
        for (int k = bins - 1; k > 0; --k) {
            if (bin_counts[k] != 0) running = count == 0 ? bin_boxes[k] : box_union(running, bin_boxes[k]);
            count += bin_counts[k];
            const std::uint32_t left_count = (end - begin) - count;
            if (count == 0 || left_count == 0) continue;
            const double cost = left_cost[k - 1] + box_area(running) * count;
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

void Object_Search::find_candidates(const Ray& ray, std::vector<std::uint32_t>& out) const {
    const std::size_t start = out.size();
    if (!box_test_possible(ray)) {
        for (std::uint32_t i = 0; i < objects_.size(); ++i) out.push_back(i);
        return;
    }
    if (!nodes_.empty()) {
        const Box_Ray box_ray = make_box_ray(ray);
        // The stack holds one path of the tree and a sibling beside each node on it: at most 40
        // levels split by cost, then levels that halve, 32 at most for a 32-bit count.
        std::array<std::uint32_t, 80> stack;
        int top = 0;
        // Only nodes whose box the ray meets are pushed: the children are tested together.
        if (ray_meets_box(box_ray, nodes_[0].box)) stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            if (node.item_count == 0) {
                const std::uint32_t left = node.first_item;
                if (ray_meets_box(box_ray, nodes_[left + 1].box)) stack[top++] = left + 1;
                if (ray_meets_box(box_ray, nodes_[left].box)) stack[top++] = left;
                continue;
            }
            for (std::uint32_t i = node.first_item; i < node.first_item + node.item_count; ++i) {
                if (ray_meets_box(box_ray, items_[i].box)) out.push_back(items_[i].position);
            }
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
