// The picture map blocks of a texture: IMAGEMAP, BUMPMAP, GOUGEMAP and MATERIAL_MAP.
#pragma once

#include "textures/texture.h"

namespace lumiko {

// Reads the block whose keyword (`keyword_id`) was just read into `texture`, which the caller
// has made private: a new picture with its mapping options, read from its file, and for a
// material map its list of textures. Ends the run through the parser's reports, or the picture
// reader's, on any fault.
void parse_picture_map(Texture& texture, int keyword_id);

}  // namespace lumiko
