// Building and searching the bounding hierarchy.
#include "geometry/object_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "geometry/object.h"
#include "run/trace_state.h"

namespace lumiko {

namespace {

thread_local Candidate_Scratch candidate_scratch;

// Leaves hold this many objects at most: one, so that every object is a child of a node and
// tested beside its siblings in one step.
constexpr std::uint32_t leaf_size = 1;
constexpr int max_sah_depth = 40;

Vector box_centre(const Bounding_Box& box) { return 0.5 * (box.lower + box.upper); }

// Plain comparisons rather than std::fmin and std::fmax, which are calls without -ffast-math.
double smaller(double x, double y) { return x < y ? x : y; }
double larger(double x, double y) { return x > y ? x : y; }

// box_union for the finite boxes of the hierarchy (building over a large mesh makes millions of
// unions).
Bounding_Box join(const Bounding_Box& a, const Bounding_Box& b) {
    return {{smaller(a.lower.x, b.lower.x), smaller(a.lower.y, b.lower.y), smaller(a.lower.z, b.lower.z)},
            {larger(a.upper.x, b.upper.x), larger(a.upper.y, b.upper.y), larger(a.upper.z, b.upper.z)}};
}

// The direction of the shadow ray named in `state`: before it was made unit length, when the
// lighting code has it. It finds the same cell of a table (up to rounding, which the cells' slack
// covers) without waiting for the square root and divisions that made the ray's.
const Vector& shadow_direction(const Ray& ray, const Trace_State& state) {
    return state.shadow_towards != nullptr ? *static_cast<const Vector*>(state.shadow_towards)
                                           : ray.direction;
}

Quad_Ray quad_ray_of(const Ray& ray) {
    const Vector& d = ray.direction;
    return {{ray.initial.x, ray.initial.y, ray.initial.z},
            {1.0 / d.x, 1.0 / d.y, 1.0 / d.z},
            (std::signbit(d.x) ? 1u : 0u) | (std::signbit(d.y) ? 2u : 0u) |
                (std::signbit(d.z) ? 4u : 0u)};
}

// A box no ray meets: every slab's near bound is +∞ and its far bound −∞.
Bounding_Box empty_box() {
    return {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
}

double box_area(const Bounding_Box& box) {
    const Vector d = box.upper - box.lower;
    return d.x * d.y + d.y * d.z + d.z * d.x;
}

}  // namespace

Object_Search::Object_Search(Object* head, bool shadow_prefixes) {
    for (Object* o = head; o != nullptr; o = o->next_object) objects_.push_back(o);
    miss_.resize(objects_.size());
    if (shadow_prefixes) prefixes_.resize(objects_.size() + 1);
    boxes_.resize(objects_.size());
    boxed_.assign(objects_.size(), 0);
    for (std::uint32_t i = 0; i < objects_.size(); ++i) {
        Object& object = *objects_[i];
        object.list_position = i;
        if (object.bounding_box(boxes_[i])) {
            boxed_[i] = 1;
            object.add_miss_counts(miss_[i]);
            items_.push_back({boxes_[i], i});
        } else {
            unboxed_.push_back(i);
        }
        total_miss_ += miss_[i];
        if (shadow_prefixes) prefixes_[i + 1] = total_miss_;
    }
    for (std::uint32_t p = 0; p < objects_.size(); ++p) {
        if (!boxed_[p]) continue;
        for (const Vector& v : {boxes_[p].lower, boxes_[p].upper}) {
            extent_ = std::max({extent_, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
        }
    }
    if (scanned()) {
        build_scan();
        std::vector<Item>().swap(items_);
    } else if (!items_.empty()) {
        nodes_.reserve(2 * items_.size());
        nodes_.emplace_back();
        build(0, 0, static_cast<std::uint32_t>(items_.size()), 0);
        quads_.reserve(items_.size() / 2 + 1);
        flatten(0);
        std::vector<Node>().swap(nodes_);
        std::vector<Item>().swap(items_);
    }
}

// Writes `box` as child c's box of `node`.
void Object_Search::set_quad_box(Box_Quad& node, int c, const Bounding_Box& box) {
    const double bounds[2][3] = {{box.lower.x, box.lower.y, box.lower.z},
                                 {box.upper.x, box.upper.y, box.upper.z}};
    for (int side = 0; side < 2; ++side) {
        for (int axis = 0; axis < 3; ++axis) node.bounds[side][axis][c] = bounds[side][axis];
    }
}

// Sets child c of `node` to the box `box` and the object or node `child`.
void Object_Search::set_quad_child(Box_Quad& node, int c, const Bounding_Box& box,
                                   std::uint32_t child, bool is_object) {
    set_quad_box(node, c, box);
    node.child[c] = child;
    (is_object ? node.object_mask : node.node_mask) |= 1u << c;
}

// Leaves child c of `node` unused: an empty box, neither object nor node.
void Object_Search::set_unused_quad_child(Box_Quad& node, int c) {
    set_quad_box(node, c, empty_box());
    node.child[c] = 0;
}

// The boxes of a short list, four by four in list order; an object without a box has an empty
// one and is a candidate through unboxed_mask_.
void Object_Search::build_scan() {
    for (std::uint32_t position : unboxed_) {
        unboxed_mask_[position / 64] |= std::uint64_t{1} << (position % 64);
    }
    scan_.resize((objects_.size() + 3) / 4);
    for (std::size_t i = 0; i < 4 * scan_.size(); ++i) {
        const int c = static_cast<int>(i % 4);
        if (i < objects_.size()) {
            set_quad_child(scan_[i / 4], c, boxed_[i] ? boxes_[i] : empty_box(),
                           static_cast<std::uint32_t>(i), true);
        } else {
            set_unused_quad_child(scan_[i / 4], c);
        }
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

// Copies the tree as built below `node` into quads_, each quad node taking the place of two
// levels of the binary tree; returns where `node` went. A quad node starts with the binary
// node's two children and opens the largest inner one among its children until it has four.
std::uint32_t Object_Search::flatten(std::uint32_t node) {
    const std::uint32_t at = static_cast<std::uint32_t>(quads_.size());
    quads_.emplace_back();
    std::array<std::uint32_t, 4> children{};
    int count = 0;
    if (nodes_[node].item_count != 0) {
        children[count++] = node;  // the whole tree is one object
    } else {
        children[count++] = nodes_[node].first_item;
        children[count++] = nodes_[node].first_item + 1;
        while (count < 4) {
            int widest = -1;
            for (int c = 0; c < count; ++c) {
                const Node& child = nodes_[children[c]];
                if (child.item_count == 0 &&
                    (widest < 0 || box_area(child.box) > box_area(nodes_[children[widest]].box))) {
                    widest = c;
                }
            }
            if (widest < 0) break;
            const std::uint32_t first = nodes_[children[widest]].first_item;
            children[widest] = first;
            children[count++] = first + 1;
        }
    }
    for (int c = 0; c < 4; ++c) {
        if (c >= count) {
            set_unused_quad_child(quads_[at], c);
            continue;
        }
        const Node& child = nodes_[children[c]];
        if (child.item_count != 0) {
            set_quad_child(quads_[at], c, child.box, items_[child.first_item].position, true);
        } else {
            // flatten() grows quads_: the node is set through its index afterwards.
            const std::uint32_t below = flatten(children[c]);
            set_quad_child(quads_[at], c, child.box, below, false);
        }
    }
    return at;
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

void Object_Search::build_direction_tables(const Vector& view_point, const Object* lights,
                                           bool frame_list) {
    if (unboxed_.size() == objects_.size()) return;
    // Below these lengths the list's scan costs about what a table's cell does.
    constexpr std::size_t shortest_surface_tabled = 32;
    constexpr std::size_t shortest_list = 16;
    if (frame_list && scanned()) {
        if (objects_.size() >= shortest_surface_tabled) build_surface_tables();
        build_light_masks(lights);
    }
    if (objects_.size() < shortest_list) return;
    const int side = direction_table_side(objects_.size());
    const std::size_t max_entries = 64 * objects_.size() + 4 * 6 * static_cast<std::size_t>(side * side);
    const auto build = [&](Direction_Table& table, const Vector& centre, bool through) {
        table.build(centre, boxes_, boxed_, rounding_margin(centre),
                    through ? 2 * max_entries : max_entries, side, through);
    };
    build(view_table_, view_point, false);
    // Scenes with many lights keep tables for the first few; shadow rays to the others walk
    // the hierarchy. Lights with masks need no table.
    if (!light_masks_.empty()) return;
    constexpr int most_light_tables = 8;
    int count = 0;
    for (const Object* light = lights; light != nullptr && count < most_light_tables;
         light = light->next_light_source, ++count) {
        // A shadow ray passes through its light: each cell lists its opposite cell's boxes too.
        Direction_Table table;
        build(table, light->object_center, true);
        if (table.built()) light_tables_.emplace_back(light, std::move(table));
    }
}

// The margin a table around `centre` widens its boxes by against the rounding of the rays it
// serves: a shadow ray passes its light at a distance of a few units in the last place of the
// coordinates.
double Object_Search::rounding_margin(const Vector& centre) const {
    return 1e-9 * std::max({extent_, std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
}

// A shadow ray passes through its light (up to the rounding of its origin and direction, which the
// margin covers), so it meets only boxes listed in the cells of its direction and of the opposite
// one of a table around the light. For a short list the cells are masks, fine enough that their
// objects are taken as the candidates without testing their boxes: an object whose box the ray
// misses fails its test and counts what skipping it would have.
void Object_Search::build_light_masks(const Object* lights) {
    constexpr int side = 64;
    constexpr int most_light_masks = 8;
    int count = 0;
    for (const Object* light = lights; light != nullptr && count < most_light_masks;
         light = light->next_light_source, ++count) {
        const Vector& centre = light->object_center;
        Direction_Table table;
        table.build_masks(centre, boxes_, boxed_, rounding_margin(centre), side, mask_words());
        if (!table.built()) continue;
        table.join_opposite_cells();
        // A shadow ray passes over its own light (which is counted apart).
        table.drop_position(position_of(light));
        light_masks_.emplace_back(light, std::move(table));
    }
}

// A reflected or refracted ray starts on the surface it leaves, inside the object's box or just
// off it (reflected rays start a small step along their direction). A ray from a point o that
// lies within h of a centre c in every coordinate meets a box only if the ray from c in the same
// direction meets the box widened by h (shift each point of the ray by c − o). So a table around
// the centre of the object's region, its boxes widened by the region's largest half side, serves
// every ray that starts in the region. One table per object, so short lists only.
void Object_Search::build_surface_tables() {
    constexpr int side = 8;
    // How far off its box a ray leaving the object may start and still use the table.
    constexpr double reach = 0.01;
    surface_tables_.resize(objects_.size());
    surface_regions_.resize(objects_.size());
    for (std::uint32_t p = 0; p < objects_.size(); ++p) {
        if (!boxed_[p]) continue;
        const Bounding_Box& box = boxes_[p];
        const Vector off{reach, reach, reach};
        const Bounding_Box region{box.lower - off, box.upper + off};
        const Vector centre = box_centre(region);
        const Vector half = 0.5 * (region.upper - region.lower);
        const double h = std::max({half.x, half.y, half.z});
        if (!std::isfinite(h)) continue;
        // The slack covers the rounding of the centre and of the half sides.
        const double local = std::max({extent_, std::fabs(centre.x), std::fabs(centre.y),
                                       std::fabs(centre.z), h});
        surface_tables_[p].build_masks(centre, boxes_, boxed_, h + 1e-9 * local, side, scan_words);
        if (surface_tables_[p].built()) surface_regions_[p] = region;
    }
}

const Direction_Table* Object_Search::table_for(const Ray& ray, const Object* through_light) const {
    if (through_light != nullptr) {
        for (const auto& [light, light_table] : light_tables_) {
            if (light == through_light && light_table.centre() == light->object_center) {
                return &light_table;
            }
        }
        return nullptr;
    }
    if (view_table_.built() && ray.initial == view_table_.centre()) return &view_table_;
    const Object* leaving = static_cast<const Object*>(trace().leaving_object);
    if (leaving == nullptr || surface_tables_.empty()) return nullptr;
    const std::uint32_t p = position_of(leaving);
    if (p == size() || !surface_tables_[p].built()) return nullptr;
    const Bounding_Box& region = surface_regions_[p];
    const Vector& o = ray.initial;
    const bool inside = o.x >= region.lower.x && o.x <= region.upper.x && o.y >= region.lower.y &&
                        o.y <= region.upper.y && o.z >= region.lower.z && o.z <= region.upper.z;
    return inside ? &surface_tables_[p] : nullptr;
}

std::uint32_t* Object_Search::listed_candidates(const Direction_Table& table, int cell,
                                                 const Ray& ray, std::uint32_t* out) const {
    const Quad_Ray r = quad_ray_of(ray);
    // The side of each slab the ray enters by, from the direction's signs (as in the quad
    // tests): the box seen as six numbers, lower corner first.
    const int near_x = r.negative & 1u ? 3 : 0;
    const int near_y = r.negative & 2u ? 4 : 1;
    const int near_z = r.negative & 4u ? 5 : 2;
    const auto meets = [&](const Bounding_Box& box) {
        const double* b = &box.lower.x;
        const double nx = (b[near_x] - r.origin[0]) * r.inverse[0];
        const double fx = (b[3 - near_x] - r.origin[0]) * r.inverse[0];
        const double ny = (b[near_y] - r.origin[1]) * r.inverse[1];
        const double fy = (b[5 - near_y] - r.origin[1]) * r.inverse[1];
        const double nz = (b[near_z] - r.origin[2]) * r.inverse[2];
        const double fz = (b[7 - near_z] - r.origin[2]) * r.inverse[2];
        const double near = larger(larger(nx, ny), larger(nz, 0.0));
        const double far = smaller(smaller(fx, fy), fz);
        return near <= far;
    };
    for (std::uint32_t p : table.listed(cell)) {
        if (!boxed_[p] || meets(boxes_[p])) *out++ = p;
    }
    return out;
}

std::uint32_t* Object_Search::masked_candidates(const Direction_Table& table, int cell,
                                                const Ray& ray, std::uint32_t* out) const {
    // Only the listed objects' boxes are tested; objects without a box are candidates.
    const std::uint64_t* const a = table.listed_mask(cell);
    std::array<std::uint64_t, scan_words> listed;
    std::array<std::uint64_t, scan_words> met;
    for (std::size_t w = 0; w < scan_words; ++w) {
        met[w] = a[w] & unboxed_mask_[w];
        listed[w] = a[w] & ~unboxed_mask_[w];
    }
    scan_listed_box_quads(scan_.data(), listed.data(), scan_words, quad_ray_of(ray), met.data());
    return positions_of(met.data(), scan_words, out);
}

std::uint32_t* Object_Search::positions_of(const std::uint64_t* mask, std::size_t words,
                                            std::uint32_t* out) {
    // In increasing order.
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
            *out++ = static_cast<std::uint32_t>(64 * w + std::countr_zero(bits));
        }
    }
    return out;
}

namespace {

// A fan of rays from `origin` in the directions a + s·r (s any number), and what is needed to
// write a point of its plane as α·a + β·r: the ray of parameter s = β / α passes through the
// point when α > 0.
struct Fan {
    Vector origin;
    Vector a;
    Vector r;
    Vector normal;  // a × r
    double aa;
    double ar;
    double rr;
    double det;  // aa·rr − ar², |a × r|²
};

// The parameters s of the fan's rays that may meet `box` widened by `widen`.
struct Fan_Reach {
    enum Kind { none, some, all } kind;
    double low;
    double high;
};

Fan_Reach fan_reach(const Fan& fan, const Bounding_Box& box, double widen) {
    const Vector w{widen, widen, widen};
    const Vector lo = box.lower - w - fan.origin;
    const Vector hi = box.upper + w - fan.origin;
    // The box's corners (from the origin) and on which side of the fan's plane each lies; the
    // box meets the plane in a convex polygon whose corners are the corners in the plane and
    // the points where edges cross it.
    std::array<Vector, 8> corner;
    std::array<double, 8> side;
    double least = INFINITY;
    double most = -INFINITY;
    for (int i = 0; i < 8; ++i) {
        corner[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        side[i] = dot(fan.normal, corner[i]);
        least = smaller(least, side[i]);
        most = larger(most, side[i]);
    }
    // Wholly on one side of the plane (most boxes, for a line of a picture).
    if (least > 0.0 || most < 0.0) return {Fan_Reach::none, 0.0, 0.0};
    if (!(least <= most)) return {Fan_Reach::all, 0.0, 0.0};  // not a number
    std::array<Vector, 20> points;
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        if (side[i] == 0.0) points[n++] = corner[i];
    }
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if ((i & bit) != 0) continue;
            const int j = i | bit;
            if ((side[i] < 0.0 && side[j] > 0.0) || (side[i] > 0.0 && side[j] < 0.0)) {
                const double t = side[i] / (side[i] - side[j]);
                points[n++] = corner[i] + t * (corner[j] - corner[i]);
            }
        }
    }
    double low = INFINITY;
    double high = -INFINITY;
    int ahead = 0;
    int behind = 0;
    for (int k = 0; k < n; ++k) {
        const double pa = dot(points[k], fan.a);
        const double pr = dot(points[k], fan.r);
        const double alpha = (fan.rr * pa - fan.ar * pr) / fan.det;
        const double beta = (fan.aa * pr - fan.ar * pa) / fan.det;
        if (alpha < 0.0) ++behind;
        if (!(alpha > 0.0)) continue;
        ++ahead;
        const double s = beta / alpha;
        low = smaller(low, s);
        high = larger(high, s);
    }
    // Wholly behind the origin: every α below 0 (not 0, nor a number).
    if (behind == n) return {Fan_Reach::none, 0.0, 0.0};
    // A polygon that reaches α ≤ 0 holds the origin or reaches past the fan's side: rays of
    // every parameter may meet it.
    if (ahead < n || !std::isfinite(low) || !std::isfinite(high)) return {Fan_Reach::all, 0.0, 0.0};
    return {Fan_Reach::some, low, high};
}

}  // namespace

bool Object_Search::fan_candidates(const Vector& origin, const Vector& a, const Vector& r,
                                   double centre, double scale, int count,
                                   std::uint64_t* out) const {
    if (!scanned() || count <= 0) return false;
    const auto finite = [](const Vector& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    if (!finite(origin) || !finite(a) || !finite(r) || !std::isfinite(centre) ||
        !(scale > 0.0) || !std::isfinite(scale)) {
        return false;
    }
    Fan fan{origin, a, r, cross(a, r), dot(a, a), dot(a, r), dot(r, r), 0.0};
    fan.det = dot(fan.normal, fan.normal);
    // The rays' directions are a + s·r rounded and then made unit length. While a and r are
    // at an angle, no direction of the fan comes close to zero, so the rays stray from the
    // fan's plane and from their own parameter by some units in the last place only; the
    // boxes are widened by far more than that, and the pixels by one each way.
    if (!(fan.det >= 1e-6 * fan.aa * fan.rr) || !std::isfinite(fan.det)) return false;
    const double widen = rounding_margin(origin);

    const std::size_t words = mask_words();
    std::uint64_t* const end = out + static_cast<std::size_t>(count) * words;
    if (words == 1) {
        std::fill(out, end, unboxed_mask_[0]);
    } else {
        for (std::uint64_t* mask = out; mask != end; mask += words) {
            for (std::size_t w = 0; w < words; ++w) mask[w] = unboxed_mask_[w];
        }
    }
    const double last = count - 1;
    for (std::uint32_t p = 0; p < objects_.size(); ++p) {
        if (!boxed_[p]) continue;
        const Fan_Reach reach = fan_reach(fan, boxes_[p], widen);
        double first_k = 0.0;
        double last_k = last;
        if (reach.kind == Fan_Reach::none) continue;
        if (reach.kind == Fan_Reach::some) {
            first_k = std::max(0.0, std::floor(reach.low * scale + centre) - 1.0);
            last_k = std::min(last, std::ceil(reach.high * scale + centre) + 1.0);
        }
        const std::uint64_t bit = std::uint64_t{1} << (p % 64);
        for (int k = static_cast<int>(first_k); k <= static_cast<int>(last_k); ++k) {
            out[static_cast<std::size_t>(k) * words + p / 64] |= bit;
        }
    }
    return true;
}

bool Object_Search::candidate_masks(const Ray& ray, std::uint64_t* out) const {
    // A pixel's primary ray takes its line's masks; a shadow ray (which the lighting code
    // names, with its light, in the worker's trace state) those of the cells around its light.
    const Trace_State& state = trace();
    const std::size_t words = mask_words();
    if (state.fan_search == this && &ray == state.primary_ray) {
        for (std::size_t w = 0; w < words; ++w) out[w] = state.fan_mask[w];
        return true;
    }
    if (&ray != state.shadow_ray || light_masks_.empty()) return false;
    for (const auto& [light, masks] : light_masks_) {
        if (light != state.shadow_light || !(masks.centre() == light->object_center)) continue;
        // The cells list what the opposite cells list too (join_opposite_cells).
        const int cell = masks.cell_of(shadow_direction(ray, state));
        if (cell < 0) return false;
        const std::uint64_t* const listed = masks.listed_mask(cell);
        for (std::size_t w = 0; w < words; ++w) out[w] = listed[w];
        return true;
    }
    return false;
}

void Object_Search::search_candidates(const Ray& ray, Candidate_Scratch& out) const {
    const Trace_State& state = trace();
    out.reserve_more(objects_.size());
    std::uint32_t* const first = out.data.get() + out.size;
    std::uint32_t* last = first;
    const Object* through_light =
        &ray == state.shadow_ray ? static_cast<const Object*>(state.shadow_light) : nullptr;
    const Direction_Table* table = table_for(ray, through_light);
    const int cell = table != nullptr && box_test_possible(ray)
                         ? table->cell_of(through_light != nullptr ? shadow_direction(ray, state) : ray.direction)
                         : -1;
    if (cell >= 0) {
        // The light tables' cells list their opposite cells' boxes too; the others are not
        // used for rays through their centre.
        last = table->masked() ? masked_candidates(*table, cell, ray, last)
                               : listed_candidates(*table, cell, ray, last);
    } else if (!box_test_possible(ray)) {
        for (std::uint32_t i = 0; i < objects_.size(); ++i) *last++ = i;
    } else {
        const Quad_Ray r = quad_ray_of(ray);
        if (scanned()) {
            std::array<std::uint64_t, scan_words> met = unboxed_mask_;
            scan_box_quads(scan_.data(), scan_.size(), r, met.data());
            last = positions_of(met.data(), scan_words, last);
        } else {
            if (!quads_.empty()) last += walk_box_quads(quads_.data(), r, last);
            last = std::copy(unboxed_.begin(), unboxed_.end(), last);
            if (last - first > 1) std::sort(first, last);
        }
    }
    out.size += static_cast<std::size_t>(last - first);
}

void Candidate_Scratch::reserve_more(std::size_t count) {
    if (capacity - size >= count) return;
    const std::size_t wanted = std::max(2 * capacity, size + count);
    std::unique_ptr<std::uint32_t[]> larger(new std::uint32_t[wanted]);
    std::copy(data.get(), data.get() + size, larger.get());
    data = std::move(larger);
    capacity = wanted;
}

Candidate_List::Candidate_List(const Object_Search& search, const Ray& ray) {
    if (search.candidate_masks(ray, masks_.data())) {
        words_ = search.mask_words();
        bits_ = masks_[0];
        return;
    }
    scratch_ = &candidate_scratch;
    start_ = candidate_scratch.size;
    search.search_candidates(ray, *scratch_);
}

}  // namespace lumiko
