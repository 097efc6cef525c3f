// Building the direction table and finding a direction's cell.
#include "geometry/direction_table.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "run/scene_memory.h"

namespace lumiko {

namespace {

// Cells reach this far past their edges in face coordinates, against rounding in finding a
// direction's cell and a box's range.
constexpr double cell_slack = 1e-9;

// The box an object without one is given: it reaches into every cell.
constexpr Bounding_Box everywhere{{-INFINITY, -INFINITY, -INFINITY}, {INFINITY, INFINITY, INFINITY}};

// Face f looks along axis f / 2, towards its positive side when f is even; its coordinates are
// the other two axes in order.
void face_axes(int axis, int& i, int& j) {
    i = axis == 0 ? 1 : 0;
    j = axis == 2 ? 1 : 2;
}

}  // namespace

int direction_table_side(std::size_t count) {
    if (count <= 256) return 32;
    if (count <= 4096) return 64;
    if (count <= 16384) return 128;
    return 256;
}

int Direction_Table::opposite_cell(int cell) const {
    // The opposite direction lies on the other face of the same axis, with both coordinates
    // negated. Where a direction lies on the edge between two cells either cell lists what it
    // meets, so mirroring the cell serves as well as finding it anew.
    // Cells are numbered (face · side + row) · side + column, and side is a power of two.
    const int face = cell >> (2 * side_shift_);
    const int row = (cell >> side_shift_) & (side_ - 1);
    const int column = cell & (side_ - 1);
    return ((face ^ 1) * side_ + (side_ - 1 - row)) * side_ + (side_ - 1 - column);
}

template <class Mark>
void Direction_Table::cells_of_box(const Bounding_Box& box, double margin, Mark mark) const {
    // The box seen from the centre, widened by the margin.
    const Vector lo = box.lower - centre_ - Vector{margin, margin, margin};
    const Vector hi = box.upper - centre_ + Vector{margin, margin, margin};
    const int cells = 6 * side_ * side_;
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return;  // empty or not a number
    if (lo.x <= 0.0 && hi.x >= 0.0 && lo.y <= 0.0 && hi.y >= 0.0 && lo.z <= 0.0 && hi.z >= 0.0) {
        for (int c = 0; c < cells; ++c) mark(c);
        return;
    }
    // Distance of the box from 0 along an axis (0 when its interval holds 0).
    const auto gap = [&](int axis) {
        const double l = component(lo, axis);
        const double h = component(hi, axis);
        return l > 0.0 ? l : h < 0.0 ? -h : 0.0;
    };
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const double sign = face % 2 == 0 ? 1.0 : -1.0;
        int i;
        int j;
        face_axes(axis, i, j);
        // Points of the box whose direction lies in this face have w = sign · p[axis] at least
        // as large as |p[i]| and |p[j]|.
        double w_low = sign > 0 ? component(lo, axis) : -component(hi, axis);
        const double w_high = sign > 0 ? component(hi, axis) : -component(lo, axis);
        w_low = std::max(w_low, std::max(gap(i), gap(j)));
        if (!(w_low > 0.0) || w_low > w_high) continue;
        // p / w over the box's interval of p and [w_low, w_high] is extreme at the corners.
        const auto range = [&](int k, int& first, int& last) {
            const double l = component(lo, k);
            const double h = component(hi, k);
            const double u_low = std::min(l / w_low, l / w_high) - cell_slack;
            const double u_high = std::max(h / w_low, h / w_high) + cell_slack;
            if (u_high < -1.0 || u_low > 1.0) return false;
            first = cell_index(std::max(u_low, -1.0));
            last = cell_index(std::min(u_high, 1.0));
            return true;
        };
        int first_column;
        int last_column;
        int first_row;
        int last_row;
        if (!range(i, first_column, last_column) || !range(j, first_row, last_row)) continue;
        for (int row = first_row; row <= last_row; ++row) {
            for (int column = first_column; column <= last_column; ++column) {
                mark((face * side_ + row) * side_ + column);
            }
        }
    }
}

void Direction_Table::release() {
    release_scene_memory(charged_);
    charged_ = 0;
    offsets_.clear();
    entries_.clear();
    masks_.clear();
    words_ = 0;
}

void Direction_Table::take(Direction_Table& other) {
    side_ = other.side_;
    side_shift_ = other.side_shift_;
    half_side_ = other.half_side_;
    last_index_ = other.last_index_;
    centre_ = other.centre_;
    offsets_ = std::move(other.offsets_);
    entries_ = std::move(other.entries_);
    masks_ = std::move(other.masks_);
    words_ = other.words_;
    charged_ = other.charged_;
    other.offsets_.clear();
    other.entries_.clear();
    other.masks_.clear();
    other.charged_ = 0;
}

void Direction_Table::build(const Vector& centre, std::span<const Bounding_Box> boxes,
                            std::span<const std::uint8_t> boxed, double margin,
                            std::size_t max_entries, int side, bool through) {
    start(centre, side);
    const int cells = 6 * side_ * side_;
    // Calls list(c) once for each cell c that lists position p: the cells its box reaches, and
    // with `through` their opposite cells too.
    std::vector<std::uint32_t> listed_by;
    if (through) listed_by.assign(static_cast<std::size_t>(cells), UINT32_MAX);
    const auto cells_listing = [&](std::size_t p, auto list) {
        if (!through) {
            cells_of_box(boxed[p] ? boxes[p] : everywhere, margin, list);
            return;
        }
        const auto once = [&](int c) {
            if (listed_by[static_cast<std::size_t>(c)] == p) return;
            listed_by[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(p);
            list(c);
        };
        cells_of_box(boxed[p] ? boxes[p] : everywhere, margin, [&](int c) {
            once(c);
            once(opposite_cell(c));
        });
    };
    // First count each cell's entries, then fill the cells in list order.
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(cells) + 1, 0);
    std::size_t total = 0;
    for (std::size_t p = 0; p < boxes.size(); ++p) {
        cells_listing(p, [&](int c) {
            ++counts[static_cast<std::size_t>(c) + 1];
            ++total;
        });
        if (total > max_entries) return;
    }
    if (!charge((counts.size() + total) * sizeof(std::uint32_t))) return;
    for (int c = 0; c < cells; ++c) counts[c + 1] += counts[c];
    entries_.resize(total);
    std::vector<std::uint32_t> next(counts.begin(), counts.end() - 1);
    if (through) std::fill(listed_by.begin(), listed_by.end(), UINT32_MAX);
    for (std::size_t p = 0; p < boxes.size(); ++p) {
        cells_listing(p, [&](int c) { entries_[next[c]++] = static_cast<std::uint32_t>(p); });
    }
    offsets_ = std::move(counts);
}

void Direction_Table::build_masks(const Vector& centre, std::span<const Bounding_Box> boxes,
                                  std::span<const std::uint8_t> boxed, double margin, int side,
                                  std::size_t words) {
    start(centre, side);
    const std::size_t cells = 6 * static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
    if (!charge(cells * words * sizeof(std::uint64_t))) return;
    masks_.assign(cells * words, 0);
    words_ = words;
    for (std::size_t p = 0; p < boxes.size(); ++p) {
        const std::uint64_t bit = std::uint64_t{1} << (p % 64);
        std::uint64_t* const column = masks_.data() + p / 64;
        cells_of_box(boxed[p] ? boxes[p] : everywhere, margin,
                     [&](int c) { column[static_cast<std::size_t>(c) * words] |= bit; });
    }
}

void Direction_Table::join_opposite_cells() {
    const int cells = 6 * side_ * side_;
    for (int c = 0; c < cells; ++c) {
        const int o = opposite_cell(c);
        if (o < c) continue;
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t& a = masks_[static_cast<std::size_t>(c) * words_ + w];
            std::uint64_t& b = masks_[static_cast<std::size_t>(o) * words_ + w];
            a |= b;
            b = a;
        }
    }
}

void Direction_Table::drop_position(std::uint32_t p) {
    if (p / 64 >= words_) return;
    const std::uint64_t keep = ~(std::uint64_t{1} << (p % 64));
    for (std::size_t i = p / 64; i < masks_.size(); i += words_) masks_[i] &= keep;
}

void Direction_Table::start(const Vector& centre, int side) {
    release();
    side_ = side;
    side_shift_ = std::countr_zero(static_cast<unsigned>(side_));
    half_side_ = 0.5 * side_;
    last_index_ = side_ - 1;
    centre_ = centre;
}

bool Direction_Table::charge(std::size_t bytes) {
    if (!scene_memory_fits(bytes)) return false;
    charge_scene_memory(bytes);
    charged_ = bytes;
    return true;
}

}  // namespace lumiko
