#pragma once
// What the window learns of the system that shows it, apart from the rest:
// SDL_syswm.h brings X11's names, which the program's own would meet.
#include <SDL.h>

#include "frontends/window/sdllibrary.h"

// Whether a window manager runs for the window: on X11 one says so on the
// root window (_NET_SUPPORTING_WM_CHECK); other systems always have one.
bool windowManaged(const SdlLibrary& sdl, SDL_Window* window);
