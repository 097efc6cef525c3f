// The dump format: a 4-byte size header, then lines that each carry their own number followed
// by a plane of red, green and blue bytes. Also read as a picture for maps (keyword DUMP).
#pragma once

namespace lumiko {

struct Image;

// Reads the dump file `file_name` (found through the library directories) into `image` as a
// picture without palette, each line at the row its number names. Lines numbered at or beyond
// the height are skipped and rows no line names stay black. Fatal paths:
// "Cannot open dump file %s\n" when the file cannot be opened or is shorter than its header,
// "Cannot allocate memory for picture: %s\n" when the rows cannot be had or would pass the
// scene memory budget, and no message when the file ends inside a line; each calls
// close_everything and ends with status 1.
void read_dump_image(Image& image, const char* file_name);

}  // namespace lumiko
