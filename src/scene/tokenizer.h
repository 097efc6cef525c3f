// The tokenizer of the scene language: reads the scene file and its include files one
// character at a time and makes one token per get_token call in the global `token`.
#pragma once

#include <string>

#include "scene/token.h"

namespace lumiko {

// Opens the scene file through the library path; "Cannot open input file" and status 1 when it
// cannot be opened.
void open_scene_file(const std::string& name);
// Closes every file still open (an error may leave include files open) and forgets the
// identifiers. Safe to call when nothing is open.
void close_scene_file();

void get_token();
// Hands the current token back; the next get_token returns it again. Only one token deep.
void unget_token();

// Prints the position of the current file, the message and a blank line, then ends the run.
[[noreturn]] void token_error(const char* message);

// Text of an identifier slot (1 to 499); empty for a slot that is not in use.
const char* symbol_text(int identifier_number);

}  // namespace lumiko
