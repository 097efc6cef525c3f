// The SDL2 functions the live window calls, looked up in the shared library when a window is
// first opened: a run that shows nothing never loads SDL2 and the window-system libraries it
// brings (X11, Wayland, sound, ...), which would add milliseconds to every start.
#pragma once

#include <SDL.h>

#include <optional>

namespace lumiko {

struct Sdl_Library {
    decltype(&SDL_SetHint) set_hint;
    decltype(&SDL_InitSubSystem) init_sub_system;
    decltype(&SDL_QuitSubSystem) quit_sub_system;
    decltype(&SDL_CreateWindow) create_window;
    decltype(&SDL_DestroyWindow) destroy_window;
    decltype(&SDL_CreateRenderer) create_renderer;
    decltype(&SDL_DestroyRenderer) destroy_renderer;
    decltype(&SDL_CreateTexture) create_texture;
    decltype(&SDL_DestroyTexture) destroy_texture;
    decltype(&SDL_UpdateTexture) update_texture;
    decltype(&SDL_RenderClear) render_clear;
    decltype(&SDL_RenderCopy) render_copy;
    decltype(&SDL_RenderPresent) render_present;
    decltype(&SDL_PollEvent) poll_event;
};

// The run-time name of the SDL2 library the headers belong to.
inline constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";

// The functions of the SDL2 library FILE_NAME (found as dlopen finds it), or nothing when the
// library or one of the functions cannot be found. A library that was found stays loaded.
std::optional<Sdl_Library> load_sdl_library(const char* file_name);

}  // namespace lumiko
