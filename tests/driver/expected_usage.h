// The usage text exactly as the user must see it, for the unit and end-to-end tests alike.
#pragma once

namespace lumiko {

// The text is compared byte for byte with what print_usage writes to standard error before the run
// ends. It starts with a newline, each line begins with one and a final one closes it, so any
// change of spacing or wording must be made in both places.
inline constexpr const char* expected_usage_text =
    "\nUsage:"
    "\n   trace  [+/-] Option1 [+/-] Option2"
    "\n"
    "\n Options:"
    "\n    t  = CASE SENSITIVE y = yes(old style) n=no o=opt(default)"
    "\n    dxy = display in format x, using palette option y"
    "\n    vx  = verbose in format x"
    "\n    p  = prompt exit"
    "\n    x  = enable early exit by key hit"
    "\n    fx = write output file in format x"
    "\n         ft - Uncompressed Targa-24  fd - Ostra/QRT Dump  fr - 3 Raw Files"
    "\n    a  = perform antialiasing"
    "\n    c  = continue aborted trace"
    "\n    qx = image quality 0=rough, 9=full"
    "\n    lxxx = library path prefix"
    "\n    wxxx = width of the screen"
    "\n    hxxx = height of the screen"
    "\n    sxxx = start at line number xxx"
    "\n    exxx = end at line number xxx"
    "\n    bxxx = Use xxx kilobytes for output file buffer space"
    "\n    ifilename = input file name"
    "\n    ofilename = output file name"
    "\n";

}  // namespace lumiko
