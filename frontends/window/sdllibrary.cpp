/*
 * Opens SDL2 at run time and fills a table of its function pointers, all or nothing, so callers
 * need no null check per function.
 */
#include "frontends/window/sdllibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {

// The name the SDL2 runtime package installs the library under.
constexpr const char* SdlLibraryName = "libSDL2-2.0.so.0";

std::optional<SdlLibrary> load() {
    void* handle = ::dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    SdlLibrary library{};
    bool complete = true;
// For CreateWindow this looks up "SDL_CreateWindow"; one missing symbol leaves `complete` false
// for good.
#define NUCLIVO_SDL_LOOKUP(name)                                                            \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, "SDL_" #name)); \
    complete = complete && library.name;
    NUCLIVO_SDL_FUNCTIONS(NUCLIVO_SDL_LOOKUP)
    NUCLIVO_SDL_LOOKUP(GetWindowWMInfo)
#undef NUCLIVO_SDL_LOOKUP
    if (complete) return library;
    ::dlclose(handle);
    return std::nullopt;
}

}  // namespace

const SdlLibrary* loadSdl() {
    // A failure is kept too: later calls return null without trying again.
    static const std::optional<SdlLibrary> library = load();
    return library ? &*library : nullptr;
}
