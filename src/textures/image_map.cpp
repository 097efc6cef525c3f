// Image mappings (planar, spherical, cylindrical, torus), picture lookups, and the colour,
// material and normal patterns that read pictures.
#include "textures/image_map.h"

#include <cmath>
#include <cstdio>

#include "run/close_down.h"
#include "run/exit_request.h"
#include "run/options.h"
#include "textures/noise.h"

namespace lumiko {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr double inv_two_pi = 0.15915494309189535;
constexpr double inv_pi = 0.3183098861837907;
constexpr double inv_255 = 0.00392156862745098;

bool debugging() { return options.has(debug); }

// The whole part of a coordinate for the debug lines; coordinates beyond int print as 0.
int whole(double c) { return std::fabs(c) < 2.0e9 ? static_cast<int>(c) : 0; }

// acos and asin of values rounding may have carried just past 1.
double clamped_unit(double c) { return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c); }

// The angle of (x, z) about the y axis, 0 ... 2 pi, with s = sqrt(x * x + z * z).
double angle_about_y(double x, double z, double s) {
    if (s == 0.0) return 0.0;
    if (z == 0.0) return x > 0.0 ? 0.0 : pi;
    const double a = std::acos(clamped_unit(x / s));
    return z < 0.0 ? two_pi - a : a;
}

// Moves c by at most one period, so a value more than one size outside stays outside. With size
// 100, -30 becomes 70, but 250 only becomes 150; map_to_image rejects what is left outside.
void wrap_once(double& c, int size) {
    if (c < 0.0) {
        c += size;
    } else if (c >= size) {
        c -= size;
    }
}

// Each non-zero gradient component picks an axis: a positive one sets u from that coordinate and a
// negative one sets v. The default (1, -1, 0) takes u from x and v from y. fmod keeps the sign, so
// x = -0.25 on a width of 100 gives u = -25, which wrap_once later turns into 75.
bool planar_map(double x, double y, double z, const Image& image, double& u, double& v) {
    const double coords[3] = {x, y, z};
    const double grads[3] = {image.gradient.x, image.gradient.y, image.gradient.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double g = grads[axis];
        if (g == 0.0) continue;
        const double c = coords[axis];
        // With ONCE, any used axis outside 0 ... 1 puts the point outside the picture.
        if (image.once && (c < 0.0 || c > 1.0)) return false;
        if (g > 0.0) {
            u = std::fmod(c * image.width, image.width);
        } else {
            v = std::fmod(c * image.height, image.height);
        }
    }
    return true;
}

// The point's direction alone matters: latitude asin(y) gives v and longitude about y gives u. For
// example, y = 0 gives v = height / 2 and y = 1 gives v = height. The origin has no direction and
// counts as outside.
bool spherical_map(double x, double y, double z, const Image& image, double& u, double& v) {
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r == 0.0) return false;
    x /= r;
    y /= r;
    z /= r;
    v = image.height * (std::asin(clamped_unit(y)) * inv_pi + 0.5);
    const double s = std::sqrt(x * x + z * z);
    u = image.width * angle_about_y(x, z, s) * inv_two_pi;
    return true;
}

bool cylindrical_map(double x, double y, double z, const Image& image, double& u, double& v) {
    // v comes straight from y, so the picture repeats every unit along the axis unless ONCE is
    // set.
    if (image.once && (y < 0.0 || y > 1.0)) return false;
    v = std::fmod(image.height * y, image.height);
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0) return false;
    x /= len;
    z /= len;
    const double s = std::sqrt(x * x + z * z);
    // A point on the y axis has no angle about it and counts as outside.
    if (s == 0.0) return false;
    u = image.width * angle_about_y(x, z, s) * inv_two_pi;
    return true;
}

// The central circle (t = 0) has no direction around the tube, so it counts as outside.
bool torus_map(double x, double y, double z, const Image& image, double& u, double& v) {
    // gradient.x serves as the major radius. Here a is the angle around the y axis and b the angle
    // around the tube, measured from the side facing the axis. With major 2, the point (3, 0, 0)
    // gives s = 3, d = 1, t = 1, b = acos(-1) = pi, so u = 0 and v = height / 2.
    const double major = image.gradient.x;
    const double s = std::sqrt(x * x + z * z);
    if (s == 0.0) return false;
    const double a = angle_about_y(x, z, s);
    const double d = s - major;
    const double t = std::sqrt(d * d + y * y);
    if (t == 0.0) return false;
    double b = std::acos(clamped_unit(-d / t));
    if (y > 0.0) b = two_pi - b;
    u = image.width * a * inv_two_pi;
    v = image.height * b * inv_two_pi;
    return true;
}

// The pixel at (u, v) after one wrap, added to `colour`. A coordinate still outside (only a
// caller's fault) takes the nearest edge pixel rather than reading past the rows.
void sample_nearest(const Image& image, double u, double v, Colour& colour, int& index, int& column,
                    int& row) {
    wrap_once(u, image.iwidth);
    wrap_once(v, image.iheight);
    column = u >= 0.0 ? (u < image.iwidth ? static_cast<int>(u) : image.iwidth - 1) : 0;
    row = v >= 0.0 ? (v < image.iheight ? static_cast<int>(v) : image.iheight - 1) : 0;
    index = -1;
    // A picture without rows adds nothing, and index stays -1.
    if (image.iwidth <= 0 || image.iheight <= 0) return;
    const Image_Row& line = image.rows[static_cast<std::size_t>(row)];
    if (!image.colour_table.empty()) {
        index = line.index[column];
        // A palette index past the table's end is still reported, but it adds no colour.
        if (static_cast<std::size_t>(index) >= image.colour_table.size()) return;
        const Image_Colour& entry = image.colour_table[static_cast<std::size_t>(index)];
        colour.red += entry.red * inv_255;
        colour.green += entry.green * inv_255;
        colour.blue += entry.blue * inv_255;
        colour.alpha += entry.transmit * inv_255;
    } else {
        // Without a palette only red, green and blue are added; alpha is left as it was.
        colour.red += line.red[column] * inv_255;
        colour.green += line.green[column] * inv_255;
        colour.blue += line.blue[column] * inv_255;
    }
}

void lookup_nearest(const Image& image, double u, double v, Colour& colour, int& index) {
    int column = 0, row = 0;
    sample_nearest(image, u, v, colour, index, column, row);
    if (debugging()) {
        std::printf("\n no_interpolation index %d xc %d yc %d \n", index, column, row);
    }
}

// The four neighbours (iu, iv - 1), (iu + 1, iv - 1), (iu, iv), (iu + 1, iv) are the corners
// (0, 0), (1, 0), (0, 1), (1, 1) of the cell that (fu, fv) lies in. Alpha is left alone.
void lookup_interpolated(const Image& image, double u, double v, Colour& colour, int& index) {
    // After map_to_image, u and v are not negative, so trunc acts as floor. The corner rows are iv
    // - 1 and iv, and sample_nearest wraps column iwidth to 0 and row -1 to iheight - 1.
    const double iu = std::trunc(u);
    const double iv = std::trunc(v);
    const double fu = u - iu;
    const double fv = v - iv;
    const double corner_u[4] = {0.0, 1.0, 0.0, 1.0};
    const double corner_v[4] = {0.0, 0.0, 1.0, 1.0};
    double samples[4][4];  // red, green, blue, index
    for (int k = 0; k < 4; ++k) {
        // Each sample starts from a fresh colour, so samples[k] holds that one pixel alone.
        Colour c;
        int sample_index = 0, column = 0, row = 0;
        sample_nearest(image, iu + corner_u[k], iv - 1.0 + corner_v[k], c, sample_index, column,
                       row);
        samples[k][0] = c.red;
        samples[k][1] = c.green;
        samples[k][2] = c.blue;
        samples[k][3] = sample_index;
    }
    double result[4];
    if (image.interpolation == 2) {
        // For example, fu = 0.25 and fv = 0.5 give the weights 0.375, 0.125, 0.375 and 0.125.
        const double weights[4] = {(1.0 - fu) * (1.0 - fv), fu * (1.0 - fv), (1.0 - fu) * fv,
                                   fu * fv};
        for (int c = 0; c < 4; ++c) {
            result[c] = 0.0;
            for (int k = 0; k < 4; ++k) result[c] += weights[k] * samples[k][c];
        }
    } else if (fu == 0.0 && fv == 0.0) {
        for (int c = 0; c < 4; ++c) result[c] = samples[0][c];
    } else {
        double sum_weights = 0.0;
        for (double& r : result) r = 0.0;
        for (int k = 0; k < 4; ++k) {
            const double du = fu - corner_u[k], dv = fv - corner_v[k];
            const double w = 1.0 / (du * du + dv * dv);
            sum_weights += w;
            for (int c = 0; c < 4; ++c) result[c] += samples[k][c] * w;
        }
        for (double& r : result) r /= sum_weights;
    }
    colour.red += result[0];
    colour.green += result[1];
    colour.blue += result[2];
    // The palette index is averaged like a colour and rounded. A picture without palette has -1 at
    // all four corners, and -0.5 truncates to 0.
    index = static_cast<int>(std::trunc(result[3] + 0.5));
}

// A normal that the bending cancels exactly keeps its direction before, rather than NaNs.
Vector normalised_or(const Vector& v, const Vector& fallback) {
    const double len = length(v);
    return len > 0.0 ? v / len : fallback;
}

// The local normal of the picture's height surface at the point; false outside the picture.
bool bump_map_slope(double x, double y, double z, const Texture& texture, Vector& local) {
    // The heights are taken at (u, v) and at its lower-left and lower-right neighbours (v + 1 is
    // the next row down). Each neighbour is wrapped to stay in the picture.
    const Image& image = *texture.bump_map;
    double u = 0.0, v = 0.0;
    if (!map_to_image(x, y, z, texture, image, u, v)) return false;
    double us[3] = {u, u - 1.0, u + 1.0};
    double vs[3] = {v, v + 1.0, v + 1.0};
    double heights[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            wrap_once(us[k], image.iwidth);
            wrap_once(vs[k], image.iheight);
        }
        Colour c;
        int index = 0;
        image_lookup(image, us[k], vs[k], c, index);
        // A palette picture with use_colour 0 uses the index itself as height; otherwise the
        // luminance weights 0.299, 0.587 and 0.114 apply. Both are scaled by bump_amount.
        heights[k] = !image.colour_table.empty() && image.use_colour == 0
                         ? texture.bump_amount * index
                         : texture.bump_amount * (0.299 * c.red + 0.587 * c.green + 0.114 * c.blue);
    }
    // x follows the left-right difference and z the difference between the centre and the
    // lower-left neighbour. A flat picture gives (0, 1, 0).
    local = normalize(Vector{heights[1] - heights[2], 1.0, heights[0] - heights[1]});
    if (debugging()) {
        std::printf("Bump Map %g %g %g xcoor %lf ycoor %lf\n", x, y, z, us[2], vs[2]);
    }
    return true;
}

}  // namespace

bool map_to_image(double x, double y, double z, const Texture& texture, const Image& image,
                  double& u, double& v) {
    // Turbulence moves the point before mapping, along seven octaves of vector noise.
    if (texture.turbulence != 0.0) {
        Vector d;
        DTurbulence(d, x, y, z);
        x += texture.turbulence * d.x;
        y += texture.turbulence * d.y;
        z += texture.turbulence * d.z;
    }
    bool inside = false;
    // map_type 0 and any value not listed fall back to the planar mapping.
    switch (image.map_type) {
        case 1:
            inside = spherical_map(x, y, z, image, u, v);
            break;
        case 2:
            inside = cylindrical_map(x, y, z, image, u, v);
            break;
        case 5:
            inside = torus_map(x, y, z, image, u, v);
            break;
        default:
            inside = planar_map(x, y, z, image, u, v);
            break;
    }
    if (!inside) return false;
    // The picture's top line lies towards +y.
    v = image.iheight - v - 0.001;
    wrap_once(u, image.iwidth);
    wrap_once(v, image.iheight);
    if (debugging()) {
        std::printf("\nmap %g %g %g xcoor %d ycoor %d ih %d iw %d\n", x, y, z, whole(u), whole(v),
                    image.iheight, image.iwidth);
    }
    // A NaN fails every comparison here and so reaches the exit below.
    if (u >= 0.0 && u < image.iwidth && v >= 0.0 && v < image.iheight) return true;
    std::printf("\nPicture index out of range\n");
    close_everything();
    throw Exit_Request{1};
}

void image_lookup(const Image& image, double u, double v, Colour& colour, int& index) {
    if (image.interpolation == 2 || image.interpolation == 4) {
        lookup_interpolated(image, u, v, colour, index);
    } else {
        lookup_nearest(image, u, v, colour, index);
    }
}

// When the point is inside, the picture's colour is added to `colour`, so the caller's starting
// value counts. When it is outside, `colour` is overwritten.
void image_map_colour(double x, double y, double z, const Texture& texture, Colour& colour) {
    double u = 0.0, v = 0.0;
    if (!map_to_image(x, y, z, texture, *texture.image_map, u, v)) {
        colour = Colour{1.0, 1.0, 1.0, 1.0};
        return;
    }
    int index = 0;
    image_lookup(*texture.image_map, u, v, colour, index);
}

const Texture* material_map_texture(const Vector& point, const Texture* texture) {
    // Without a material list or a picture, the material-map texture itself is used.
    if (texture->next_material == nullptr || texture->material_map == nullptr) return texture;
    const Image& image = *texture->material_map;
    const Vector p =
        texture->transformation ? inverse_transform_point(point, *texture->transformation) : point;
    double u = 0.0, v = 0.0;
    int index = 0;
    // A point outside the picture keeps index 0 and so selects the first material.
    if (map_to_image(p.x, p.y, p.z, *texture, image, u, v)) {
        Colour c;
        image_lookup(image, u, v, c, index);
        // Without a palette, the red channel is scaled back to 0 ... 255 and truncated to select
        // the material.
        if (image.colour_table.empty()) index = static_cast<int>(c.red * 255.0);
    }
    // Only an index above material_count is reduced. With a count of 3, index 7 becomes 1 and
    // selects the second entry.
    if (index > texture->material_count) index %= texture->material_count;
    const Texture* selected = texture->next_material;
    // The walk stops at the list's last entry, so a large index selects that entry.
    for (int step = 0; step < index && selected->next_material != nullptr; ++step) {
        selected = selected->next_material;
    }
    return selected;
}

// Builds a frame around the normal: t lies in the xz plane at right angles to n, and s = t x n.
// local.x, local.y and local.z then run along t, n and s.
void bump_map_normal(double x, double y, double z, const Texture& texture, Vector& normal) {
    Vector local;
    if (!bump_map_slope(x, y, z, texture, local)) return;
    Vector n = normal;
    Vector t{-n.z, 0.0, n.x};
    // A normal along y leaves t with no length. The normal is then taken as +y or -y and t as the
    // x axis.
    if (length(t) < 1e-9) {
        n = std::fabs(n.y - 1.0) < 0.001 ? Vector{0.0, 1.0, 0.0} : Vector{0.0, -1.0, 0.0};
        t = Vector{1.0, 0.0, 0.0};
    }
    t = normalize(t);
    const Vector s = normalize(cross(t, n));
    normal = normalised_or(local.x * t + local.y * n + local.z * s, normal);
}

// local's offset from straight up is added to the normal, then reflected about it. A flat picture
// gives g = n and so 2n - n = n, leaving the normal unchanged.
void gouge_map_normal(double x, double y, double z, const Texture& texture, Vector& normal) {
    Vector local;
    if (!bump_map_slope(x, y, z, texture, local)) return;
    const Vector n = normal;
    const Vector g = normalised_or(Vector{local.x + n.x, local.y + n.y - 1.0, local.z + n.z}, n);
    normal = normalised_or(2.0 * n - g, normal);
}

}  // namespace lumiko
