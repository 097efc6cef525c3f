// The one texture operation shading needs that the picture maps have not provided yet.
#pragma once

#include "geometry/vector.h"
#include "textures/texture.h"

namespace lumiko {

// The texture that a material map (pattern 99) selects at `point`.
// PLACEHOLDER until the image maps land: it keeps the material-map texture itself. Replace this
// definition with the picture-map implementation's declaration.
inline const Texture* material_map_texture(const Vector& /*point*/, const Texture* texture) {
    return texture;
}

}  // namespace lumiko
