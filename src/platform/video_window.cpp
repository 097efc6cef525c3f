// The live window, with SDL2: the emulated screen scaled to the window, redrawn a few dozen
// times a second while pixels are plotted, and the keys typed into it handed to the keyboard.
// SDL2 is loaded when the first window opens; without it the screen stays silent.
#include "platform/video_window.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/keyboard.h"
#include "platform/pc_video.h"
#include "platform/sdl_library.h"

namespace lumiko {

namespace {

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

bool window_system_present() { return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY"); }

// Only the window systems that the environment names are tried, so that a missing one neither
// slows the start nor prints its complaints (SDL_VIDEODRIVER still overrides this).
const char* video_drivers() {
    if (!variable_set("WAYLAND_DISPLAY")) return "x11";
    return variable_set("DISPLAY") ? "wayland,x11" : "wayland";
}

// PC second codes of the extended keys a window can send.
int extended_code(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP:
            return 72;
        case SDLK_DOWN:
            return 80;
        case SDLK_LEFT:
            return 75;
        case SDLK_RIGHT:
            return 77;
        case SDLK_HOME:
            return 71;
        case SDLK_END:
            return 79;
        case SDLK_PAGEUP:
            return 73;
        case SDLK_PAGEDOWN:
            return 81;
        case SDLK_INSERT:
            return 82;
        case SDLK_DELETE:
            return 83;
        default:
            return -1;
    }
}

class Sdl_Viewer final : public Screen_Viewer {
  public:
    void screen_changed() override {
        // Plotting calls this for every pixel: look at the clock only now and then.
        if (++calls_ % 512 != 0 && window_ != nullptr) return;
        if (window_ == nullptr && !open()) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_frame_ < frame_interval) return;
        pump_events();
        draw();
    }

    void screen_closed() override { close(); }

    static Sdl_Viewer& viewer();

    bool key_waiting() {
        pump_events();
        if (window_ != nullptr &&
            std::chrono::steady_clock::now() - last_frame_ >= frame_interval) {
            draw();
        }
        return !keys_.empty();
    }

    int take_key() {
        pump_events();
        if (keys_.empty()) return key_end_of_input;
        const int key = keys_.front();
        keys_.pop_front();
        return key;
    }

  private:
    static constexpr std::chrono::milliseconds frame_interval{40};

    bool open() {
        if (unavailable_) return false;
        if (!window_system_present()) {
            unavailable_ = true;
            return false;
        }
        const Screen_Picture picture = read_screen();
        if (picture.width == 0) return false;
        unavailable_ = true;  // until everything below has worked
        if (!sdl_) sdl_ = load_sdl_library(sdl_library_name);
        if (!sdl_) return false;
        const Sdl_Library& sdl = *sdl_;
        sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the render loop handles SIGINT itself
        sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        sdl.set_hint(SDL_HINT_VIDEODRIVER, video_drivers());
        if (sdl.init_sub_system(SDL_INIT_VIDEO) != 0) return false;
        // Small modes are shown twice as large.
        const int scale = picture.width < 640 ? 2 : 1;
        window_ =
            sdl.create_window("Lumiko", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              picture.width * scale, picture.height * scale, SDL_WINDOW_RESIZABLE);
        if (window_ != nullptr) renderer_ = sdl.create_renderer(window_, -1, 0);
        if (renderer_ == nullptr) {
            close();
            return false;
        }
        unavailable_ = false;
        static const Key_Source source{
            [] { return viewer().key_waiting(); },
            [] { return viewer().take_key(); },
        };
        set_key_source(&source);
        draw();
        return true;
    }

    void close() {
        if (window_ == nullptr) return;
        set_key_source(nullptr);
        const Sdl_Library& sdl = *sdl_;
        if (texture_ != nullptr) sdl.destroy_texture(texture_);
        if (renderer_ != nullptr) sdl.destroy_renderer(renderer_);
        sdl.destroy_window(window_);
        sdl.quit_sub_system(SDL_INIT_VIDEO);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        texture_width_ = texture_height_ = 0;
    }

    void draw() {
        last_frame_ = std::chrono::steady_clock::now();
        const Screen_Picture picture = read_screen();
        if (window_ == nullptr || picture.width == 0) return;
        const Sdl_Library& sdl = *sdl_;
        if (picture.width != texture_width_ || picture.height != texture_height_) {
            if (texture_ != nullptr) sdl.destroy_texture(texture_);
            texture_ =
                sdl.create_texture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   picture.width, picture.height);
            if (texture_ == nullptr) return;
            texture_width_ = picture.width;
            texture_height_ = picture.height;
        }
        sdl.update_texture(texture_, nullptr, picture.rgb.data(), picture.width * 3);
        sdl.render_clear(renderer_);
        sdl.render_copy(renderer_, texture_, nullptr, nullptr);
        sdl.render_present(renderer_);
    }

    void pump_events() {
        if (window_ == nullptr) return;
        SDL_Event event;
        while (sdl_->poll_event(&event) != 0) {
            if (event.type == SDL_QUIT) {
                keys_.push_back(27);  // closing the window counts as the escape key
            } else if (event.type == SDL_KEYDOWN) {
                const SDL_Keycode key = event.key.keysym.sym;
                if (const int code = extended_code(key); code >= 0) {
                    keys_.push_back(0);
                    keys_.push_back(code);
                } else if (key > 0 && key < 128) {
                    keys_.push_back(static_cast<int>(key));
                }
            } else if (event.type == SDL_WINDOWEVENT) {
                last_frame_ = {};  // exposed or resized: draw at the next chance
            }
        }
    }

    std::optional<Sdl_Library> sdl_;  // loaded when the first window opens
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    bool unavailable_ = false;
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point last_frame_{};
    std::deque<int> keys_;
};

Sdl_Viewer& Sdl_Viewer::viewer() {
    static Sdl_Viewer the_viewer;
    return the_viewer;
}

}  // namespace

void start_video_window() { set_screen_viewer(&Sdl_Viewer::viewer()); }

}  // namespace lumiko
