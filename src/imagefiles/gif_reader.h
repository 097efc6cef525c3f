// The GIF picture reader: the first image of a GIF file, with its palette, into an Image.
#pragma once

namespace lumiko {

struct Image;

// Reads the GIF file `file_name` (found through the library directories) into `image` as a
// palette picture: the first image's local colour table when it has one, else the global table
// (a file without a global table is refused). Interlaced images come out in display order; rows
// the data does not reach stay at index 0. Fatal paths, each printed on standard error and
// ending with Exit_Request{1}: "Cannot open GIF file %s\n", "Invalid GIF file format: %s\n",
// "Cannot allocate GIF Colour Map\n", "Cannot allocate memory for picture\n" (also when the
// picture would pass the scene memory budget), "Error - GIF Image Map Colour out of range\n"
// and "Premature End Of File reading GIF image\n".
void read_gif_image(Image& image, const char* file_name);

}  // namespace lumiko
