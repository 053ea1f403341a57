/*
 * Reports whether a window manager is present by reading one property of the X11 root window, and
 * answers true whenever it cannot ask: another system, libX11 not loaded, or a function not found
 * in it.
 */
#include "frontends/window/windowsystem.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

// Asked through the libX11 that SDL has loaded: the program itself links no X11.
bool windowManaged(const SdlLibrary& sdl, SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!sdl.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // RTLD_NOLOAD yields a handle only if the library is already loaded; dlclose below drops that
    // extra reference.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return true;
    const auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(::dlsym(x11, "XInternAtom"));
    const auto defaultRoot = reinterpret_cast<decltype(&XDefaultRootWindow)>(::dlsym(x11, "XDefaultRootWindow"));
    const auto getProperty = reinterpret_cast<decltype(&XGetWindowProperty)>(::dlsym(x11, "XGetWindowProperty"));
    const auto release = reinterpret_cast<decltype(&XFree)>(::dlsym(x11, "XFree"));
    bool managed = true;
    if (internAtom && defaultRoot && getProperty && release) {
        Display* display = info.info.x11.display;
        const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property still returns Success, with a count of 0, hence the test of count
        // below.
        const bool read = check != None && getProperty(display, defaultRoot(display), check, 0, 1, False, XA_WINDOW,
                                                       &type, &format, &count, &after, &data) == Success;
        managed = read && count == 1;
        if (data) release(data);
    }
    ::dlclose(x11);
    return managed;
}
