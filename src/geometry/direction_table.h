// Candidates by direction around one point: the objects whose boxes some ray through the point
// in a given direction may meet.
//
// The directions are cut into the cells of a cube around the point (six faces of side × side
// cells), and each cell lists, in list order, every object whose box reaches into the cone of
// its directions. A ray starting at the point (a primary ray from the view point) meets only
// boxes listed in the cell of its direction; a ray through the point (a shadow ray passes
// through its light) only boxes listed in the cells of its direction and of the opposite one.
// The lists are a superset: each listed box is still tested against the ray.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "geometry/bounding_box.h"

namespace lumiko {

class Direction_Table {
  public:
    Direction_Table() = default;
    ~Direction_Table() { release(); }
    Direction_Table(Direction_Table&& other) noexcept { take(other); }
    Direction_Table& operator=(Direction_Table&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    Direction_Table(const Direction_Table&) = delete;
    Direction_Table& operator=(const Direction_Table&) = delete;

    // Builds the table around `centre` for the objects at positions 0 ... boxes.size() − 1;
    // an object with boxed[p] 0, or whose box (widened by `margin`) holds the centre, is
    // listed in every cell. Leaves the table unbuilt (built() false) when the lists would hold
    // more than `max_entries` entries or the table does not fit in the scene memory budget,
    // against which it is charged while it lives. Faces have `side` cells a side (a power of
    // two; direction_table_side gives one by the list's length). With `through`, each cell
    // also lists what its opposite cell lists (each position once), so that one cell gives the
    // candidates of a ray through the centre.
    void build(const Vector& centre, std::span<const Bounding_Box> boxes,
               std::span<const std::uint8_t> boxed, double margin, std::size_t max_entries,
               int side, bool through = false);

    // The same for a short list, each cell a bit mask over the positions (bit p % 64 of word
    // p / 64, `words` words a cell, words ≥ (boxes.size() + 63) / 64) instead of a list.
    // Leaves the table unbuilt when it does not fit in the scene memory budget.
    void build_masks(const Vector& centre, std::span<const Bounding_Box> boxes,
                     std::span<const std::uint8_t> boxed, double margin, int side,
                     std::size_t words);

    // Makes each cell of a table built by build_masks list also what the opposite cell lists,
    // so that one cell gives the candidates of a ray through the centre.
    void join_opposite_cells();
    // Takes position p out of every cell of a table built by build_masks.
    void drop_position(std::uint32_t p);

    bool built() const { return !offsets_.empty() || !masks_.empty(); }
    // Whether the cells are bit masks (built by build_masks) rather than lists.
    bool masked() const { return !masks_.empty(); }
    const Vector& centre() const { return centre_; }

    // The cell of direction d, or −1 when d has no largest component (zero or not a number).
    // Face f looks along axis f / 2, towards its positive side when f is even; its coordinates
    // are the other two axes in order.
    int cell_of(const Vector& d) const {
        const double ax = std::fabs(d.x);
        const double ay = std::fabs(d.y);
        const double az = std::fabs(d.z);
        double major;
        double u;
        double v;
        int face;
        if (ax >= ay && ax >= az) {
            major = ax;
            u = d.y;
            v = d.z;
            face = d.x < 0.0 ? 1 : 0;
        } else if (ay >= az) {
            major = ay;
            u = d.x;
            v = d.z;
            face = d.y < 0.0 ? 3 : 2;
        } else {
            major = az;
            u = d.x;
            v = d.y;
            face = d.z < 0.0 ? 5 : 4;
        }
        if (!(major > 0.0) || !(major <= std::numeric_limits<double>::max())) return -1;
        // Rounding here moves a direction by far less than the cells' slack.
        const double scale = 1.0 / major;
        return (face * side_ + cell_index(v * scale)) * side_ + cell_index(u * scale);
    }
    // A cell that lists what the direction opposite to those of `cell` meets.
    int opposite_cell(int cell) const;
    // The mask of the positions listed in `cell` (a table built by build_masks).
    const std::uint64_t* listed_mask(int cell) const {
        return masks_.data() + static_cast<std::size_t>(cell) * words_;
    }
    // The positions listed in `cell`, in increasing order (a table built by build).
    std::span<const std::uint32_t> listed(int cell) const {
        return {entries_.data() + offsets_[cell], entries_.data() + offsets_[cell + 1]};
    }

  private:
    // The face coordinates of a direction lie in [−1, 1]; the cell column or row of coordinate u.
    int cell_index(double u) const {
        const double x = (u + 1.0) * half_side_;
        // Clamped without branches; what is not a number goes to 0.
        const double low = x > 0.0 ? x : 0.0;
        return static_cast<int>(low < last_index_ ? low : last_index_);
    }

    void release();
    void take(Direction_Table& other);

    // Sets the side and the centre for a build.
    void start(const Vector& centre, int side);
    // Charges `bytes` to the scene memory budget; false (nothing charged) when they do not fit.
    bool charge(std::size_t bytes);
    // Calls mark(cell) for every cell whose directions may reach into `box`.
    template <class Mark>
    void cells_of_box(const Bounding_Box& box, double margin, Mark mark) const;

    int side_ = 0;
    int side_shift_ = 0;  // side_ is 1 << side_shift_
    double half_side_ = 0.0;   // side_ / 2
    double last_index_ = 0.0;  // side_ − 1
    Vector centre_;
    std::vector<std::uint32_t> offsets_;  // cell c lists entries_[offsets_[c]] ... up to offsets_[c + 1]
    std::vector<std::uint32_t> entries_;
    std::vector<std::uint64_t> masks_;  // cell c's mask at masks_[c · words_]
    std::size_t words_ = 0;
    std::size_t charged_ = 0;  // bytes charged to the scene memory budget
};

// How many cells a face of the table has along each side for a list of `count` objects (a power
// of two).
int direction_table_side(std::size_t count);

}  // namespace lumiko
