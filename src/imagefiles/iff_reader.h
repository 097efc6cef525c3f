// The IFF ILBM picture reader: palette pictures of 1 to 8 planes, HAM6 and HAM8 pictures and
// 24-plane pictures, stored plainly or packed with ByteRun1, into an Image.
#pragma once

namespace lumiko {

struct Image;

// Reads the ILBM file `file_name` (found through the library directories) into `image`: a
// palette picture (1 to 8 planes, its CMAP the palette) or a picture of red, green and blue
// (HAM, 24 planes). Fatal paths, each printed on standard error and ending with
// Exit_Request{1}: "Cannot open IFF file %s\n", "Invalid IFF file\n" (a read past the end, a
// FORM that is not ILBM, a BODY before any BMHD, a plane count the reader does not know),
// "Cannot allocate memory for IFF colour map\n", "Cannot allocate memory for row bytes\n",
// "Cannot allocate memory for picture\n" (also when the picture would pass the scene memory
// budget) and "Error - IFF Image Map Colour out of range\n".
void read_iff_image(Image& image, const char* file_name);

}  // namespace lumiko
