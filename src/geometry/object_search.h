// The bounding hierarchy over a list of objects (the frame's list or a composite's members):
// which objects a ray can hit, in list order, and what the objects it skips would have counted.
//
// Skipping must not show anywhere. An object is skipped only when the ray misses its box, and
// then a test would have failed and counted exactly its miss counts; those are added instead.
// Objects without a box are candidates for every ray. Candidates come in list order, so nearest
// hits, ties, queue contents and shadow filtering are those of testing the whole list.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/bounding_box.h"
#include "geometry/box_quads.h"
#include "geometry/direction_table.h"

namespace lumiko {

struct Object;
struct Candidate_Scratch;

class Object_Search {
  public:
    // Over the list starting at `head`, linked by next_object. With `shadow_prefixes`, also the
    // sums of miss counts over every start of the list, for searches that stop early.
    Object_Search(Object* head, bool shadow_prefixes);

    std::uint32_t size() const { return static_cast<std::uint32_t>(objects_.size()); }
    Object* object(std::uint32_t index) const { return objects_[index]; }
    const Miss_Counts& miss_counts(std::uint32_t index) const { return miss_[index]; }
    // The miss counts of the whole list.
    const Miss_Counts& total_miss_counts() const { return total_miss_; }
    // The miss counts of objects 0 ... count − 1 (built with shadow_prefixes).
    const Miss_Counts& prefix_miss_counts(std::uint32_t count) const { return prefixes_[count]; }
    // The position of `object` in the list, or size() when it is not in it.
    std::uint32_t position_of(const Object* object) const;

    // The positions of every object the ray may hit come from Candidate_List, as masks where
    // the search has them without a box test (candidate_masks) and otherwise as a list
    // (search_candidates).
    //
    // Writes the candidates as masks (mask_words() words, bit p % 64 of word p / 64 for
    // position p) for the rays that have them without a box test: a pixel's primary ray (see
    // fan_candidates) and a shadow ray in a short list. False, with nothing written, for other
    // rays.
    bool candidate_masks(const Ray& ray, std::uint64_t* out) const;
    static constexpr std::size_t mask_words_at_most = 2;

    // The words of a candidate mask of this list (fan_candidates), 0 when the list is too long
    // to be given by masks.
    std::size_t mask_words() const { return scanned() ? (objects_.size() + 63) / 64 : 0; }

    // The candidates of a fan of rays, found for all of them at once: the rays from `origin` in
    // the directions a + s_k·r, s_k = (k − centre) / scale, k = 0 ... count − 1 (the primary
    // rays of one picture line). Writes mask_words() words for ray k at out + k·mask_words(),
    // bit p % 64 of word p / 64 set for every position p the ray may hit: a superset of what
    // a search with box tests gives it (an object the ray misses fails its test and counts what
    // its skipping would have counted). False, and nothing written, when the list is not given by
    // masks or the fan is too close to degenerate to be bounded safely.
    bool fan_candidates(const Vector& origin, const Vector& a, const Vector& r, double centre,
                        double scale, int count, std::uint64_t* out) const;

    // Makes direction tables around the view point (for rays leaving it) and around each light
    // source of the list starting at `lights` (for shadow rays, which pass through their light),
    // when the list is long enough for them to pay. Only the frame's own list (`frame_list`)
    // gets the tables that cost memory for every list, not composites, of which a scene may
    // hold thousands: in a short list, one around each object (for rays leaving its surface)
    // and fine masks around the lights (see build_light_masks).
    void build_direction_tables(const Vector& view_point, const Object* lights, bool frame_list);

  private:
    friend class Candidate_List;

    struct Node {
        Bounding_Box box;
        // A leaf holds items first_item ... first_item + item_count − 1; an inner node has
        // item_count 0 and its children at first_item and first_item + 1.
        std::uint32_t first_item = 0;
        std::uint32_t item_count = 0;
    };
    struct Item {
        Bounding_Box box;
        std::uint32_t position;
    };

    void build(std::uint32_t index, std::uint32_t begin, std::uint32_t end, int depth);
    std::uint32_t flatten(std::uint32_t node);
    static void set_quad_child(Box_Quad& node, int c, const Bounding_Box& box,
                               std::uint32_t child, bool is_object);
    static void set_unused_quad_child(Box_Quad& node, int c);
    static void set_quad_box(Box_Quad& node, int c, const Bounding_Box& box);
    void build_scan();
    void build_surface_tables();
    void build_light_masks(const Object* lights);
    double rounding_margin(const Vector& centre) const;
    // The table to take the ray's candidates from, or nullptr when the ray has none.
    const Direction_Table* table_for(const Ray& ray, const Object* through_light) const;
    // Appends to `out` the positions, in increasing order, of every object the ray may hit,
    // for the rays whose candidates do not come as masks. A ray leaving the view point, a
    // shadow ray (which passes through its light) or a ray leaving an object finds them
    // through the direction table around that point, when there is one.
    [[gnu::noinline]] void search_candidates(const Ray& ray, Candidate_Scratch& out) const;

    std::uint32_t split(std::uint32_t begin, std::uint32_t end, const Bounding_Box& centres,
                        bool by_cost);

    // Finds the candidates among the objects listed in `cell`, testing their boxes; returns
    // the end of what it wrote from `out`.
    std::uint32_t* listed_candidates(const Direction_Table& table, int cell, const Ray& ray,
                                     std::uint32_t* out) const;
    // The same for a table of bit masks (a short list's).
    std::uint32_t* masked_candidates(const Direction_Table& table, int cell, const Ray& ray,
                                     std::uint32_t* out) const;

    std::vector<Object*> objects_;
    // The largest coordinate of any box, and at least 1: the scale of the list's rounding.
    double extent_ = 1.0;
    std::vector<Bounding_Box> boxes_;  // by position; meaningful where boxed_ is set
    std::vector<std::uint8_t> boxed_;  // 1 where the object has a box
    Direction_Table view_table_;
    std::vector<std::pair<const Object*, Direction_Table>> light_tables_;
    // For a short list: around each light, the candidates of the shadow rays to it by direction
    // (see build_light_masks).
    std::vector<std::pair<const Object*, Direction_Table>> light_masks_;
    // By position: a table for the rays that start in surface_regions_[p], around the object
    // there (see build_surface_tables); empty where none was built.
    std::vector<Direction_Table> surface_tables_;
    std::vector<Bounding_Box> surface_regions_;
    std::vector<Miss_Counts> miss_;
    Miss_Counts total_miss_;
    std::vector<Miss_Counts> prefixes_;
    std::vector<std::uint32_t> unboxed_;  // positions of objects without a box
    std::vector<Item> items_;      // in leaf order; used while building
    std::vector<Node> nodes_;      // the tree as built; emptied once flattened
    // The hierarchy, quads_[0] its root (see Box_Quad); empty when no object has a box.
    std::vector<Box_Quad> quads_;
    // Short lists are not searched as a tree but scanned: node k holds the boxes of the objects
    // at positions 4k ... 4k + 3 (an object without a box has an empty one and is always in
    // unboxed_mask_), so the objects met come out as a mask over positions, in list order.
    // Up to a few hundred boxes, testing them all, one independent test after another, takes
    // less time than walking a tree, where each test waits for the one above it.
    static constexpr std::uint32_t max_scanned = 128;
    static constexpr std::uint32_t scan_words = (max_scanned + 63) / 64;
    static_assert(scan_words <= mask_words_at_most);
    bool scanned() const { return objects_.size() <= max_scanned; }
    // Writes the positions whose bits are set in `mask` (`words` words) to `out`, in increasing order; returns
    // the end of what it wrote.
    static std::uint32_t* positions_of(const std::uint64_t* mask, std::size_t words,
                                       std::uint32_t* out);
    std::vector<Box_Quad> scan_;
    std::array<std::uint64_t, scan_words> unboxed_mask_{};
};

// The calling thread's scratch list of candidate positions. Searches nest (a composite inside
// the frame's list, a shadow ray while shading), so each takes the part past what is already
// there and gives it back when it ends; the list keeps its capacity, so tracing allocates
// nothing once it has grown.
struct Candidate_Scratch {
    std::unique_ptr<std::uint32_t[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // Makes room for `count` more entries past `size`.
    void reserve_more(std::size_t count);
};

// The candidates of one ray, in increasing order: taken one by one with next(). They come as
// masks where the search has them so (a pixel's primary ray, a shadow ray in a short list), and
// otherwise as a list in the calling thread's scratch.
class Candidate_List {
  public:
    Candidate_List(const Object_Search& search, const Ray& ray);
    ~Candidate_List() {
        if (scratch_ != nullptr) scratch_->size = start_;
    }
    Candidate_List(const Candidate_List&) = delete;
    Candidate_List& operator=(const Candidate_List&) = delete;

    // The next candidate's position; false when there is none left.
    bool next(std::uint32_t& position) {
        if (scratch_ == nullptr) {
            while (bits_ == 0) {
                if (++word_ >= words_) return false;
                bits_ = masks_[word_];
            }
            position = static_cast<std::uint32_t>(64 * word_ + std::countr_zero(bits_));
            bits_ &= bits_ - 1;
            return true;
        }
        // Read through the scratch each time: a nested search may have moved its storage.
        if (start_ + taken_ >= scratch_->size) return false;
        position = scratch_->data[start_ + taken_++];
        return true;
    }

  private:
    Candidate_Scratch* scratch_ = nullptr;  // nullptr while the candidates are masks
    std::size_t start_ = 0;
    std::size_t taken_ = 0;
    std::array<std::uint64_t, Object_Search::mask_words_at_most> masks_{};
    std::size_t words_ = 0;
    std::size_t word_ = 0;
    std::uint64_t bits_ = 0;
};

}  // namespace lumiko
