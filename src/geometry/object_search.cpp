// Building and searching the bounding hierarchy.
#include "geometry/object_search.h"

#include <algorithm>
#include <array>

#include "geometry/object.h"

namespace lumiko {

namespace {

thread_local std::vector<std::uint32_t> candidate_scratch;

// Leaves hold this many objects at most.
constexpr std::uint32_t leaf_size = 2;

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
        build(0, 0, static_cast<std::uint32_t>(items_.size()));
    }
}

// Fills node `index` with items begin ... end − 1 and builds its children.
void Object_Search::build(std::uint32_t index, std::uint32_t begin, std::uint32_t end) {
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
    // Split at the median of the centres along the longest side of their extent.
    const Vector extent = centres.upper - centres.lower;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    const std::uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + middle, items_.begin() + end,
                     [axis](const Item& a, const Item& b) {
                         const double ca = axis_value(box_centre(a.box), axis);
                         const double cb = axis_value(box_centre(b.box), axis);
                         return ca < cb || (ca == cb && a.position < b.position);
                     });
    const std::uint32_t children = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    nodes_[index].first_item = children;
    nodes_[index].item_count = 0;
    build(children, begin, middle);
    build(children + 1, middle, end);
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
        // A median split halves the items at every level, so 64 entries hold any tree.
        std::array<std::uint32_t, 64> stack;
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            if (!ray_meets_box(box_ray, node.box)) continue;
            if (node.item_count == 0) {
                stack[top++] = node.first_item + 1;
                stack[top++] = node.first_item;
                continue;
            }
            for (std::uint32_t i = node.first_item; i < node.first_item + node.item_count; ++i) {
                if (ray_meets_box(box_ray, items_[i].box)) out.push_back(items_[i].position);
            }
        }
    }
    out.insert(out.end(), unboxed_.begin(), unboxed_.end());
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

Candidate_List::Candidate_List(const Object_Search& search, const Ray& ray)
    : start_(candidate_scratch.size()) {
    search.find_candidates(ray, candidate_scratch);
}

Candidate_List::~Candidate_List() { candidate_scratch.resize(start_); }

std::size_t Candidate_List::size() const { return candidate_scratch.size() - start_; }

std::uint32_t Candidate_List::operator[](std::size_t i) const {
    return candidate_scratch[start_ + i];
}

}  // namespace lumiko
