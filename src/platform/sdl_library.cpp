// Finds the SDL2 functions of the live window with dlopen and dlsym.
#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace lumiko {

namespace {

// Casts the void* from dlsym to the member's function-pointer type. These pointers stay usable
// only while the library remains loaded.
template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace

std::optional<Sdl_Library> load_sdl_library(const char* file_name) {
    // RTLD_NOW resolves the library's own dependencies at load time, so a missing one fails here
    // rather than during a draw. RTLD_LOCAL keeps SDL's symbols out of the global namespace.
    void* library = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    Sdl_Library sdl{};
    // The && chain stops at the first name that cannot be found.
    const bool complete = find(library, "SDL_SetHint", sdl.set_hint) &&
                          find(library, "SDL_InitSubSystem", sdl.init_sub_system) &&
                          find(library, "SDL_QuitSubSystem", sdl.quit_sub_system) &&
                          find(library, "SDL_CreateWindow", sdl.create_window) &&
                          find(library, "SDL_DestroyWindow", sdl.destroy_window) &&
                          find(library, "SDL_CreateRenderer", sdl.create_renderer) &&
                          find(library, "SDL_DestroyRenderer", sdl.destroy_renderer) &&
                          find(library, "SDL_CreateTexture", sdl.create_texture) &&
                          find(library, "SDL_DestroyTexture", sdl.destroy_texture) &&
                          find(library, "SDL_UpdateTexture", sdl.update_texture) &&
                          find(library, "SDL_RenderClear", sdl.render_clear) &&
                          find(library, "SDL_RenderCopy", sdl.render_copy) &&
                          find(library, "SDL_RenderPresent", sdl.render_present) &&
                          find(library, "SDL_PollEvent", sdl.poll_event);
    // A partly usable library is unloaded. A complete one is never closed, because the returned
    // pointers point into it.
    if (!complete) {
        dlclose(library);
        return std::nullopt;
    }
    return sdl;
}

}  // namespace lumiko
