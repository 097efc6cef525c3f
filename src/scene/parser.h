// The scene reader's entry point: parses the open scene file into a frame.
#pragma once

namespace lumiko {

struct Frame;
class Scene_Arena;

// Reads the whole scene file (opened with open_scene_file) into `frame`. Every record the scene
// builds, declared values included, is owned by `arena`, which must outlive the frame's use.
// Errors print their report and throw Exit_Request{1}.
void parse_frame(Frame& frame, Scene_Arena& arena);

}  // namespace lumiko
