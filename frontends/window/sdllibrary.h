#pragma once
// The SDL functions the window calls, looked up in libSDL2 when a window is
// first wanted: a run in the terminal or in batch never loads SDL and the
// many libraries it brings, whose loading was half of a batch run's start.
#include <SDL.h>

// clang-format off
#define NUCLIVO_SDL_FUNCTIONS(X) \
    X(CloseAudioDevice) \
    X(CreateRenderer) \
    X(CreateTexture) \
    X(CreateWindow) \
    X(DestroyRenderer) \
    X(DestroyTexture) \
    X(DestroyWindow) \
    X(GetCurrentVideoDriver) \
    X(GetDisplayBounds) \
    X(GetDisplayUsableBounds) \
    X(GetQueuedAudioSize) \
    X(GetRendererOutputSize) \
    X(GetTicks64) \
    X(GetWindowDisplayIndex) \
    X(GetWindowFlags) \
    X(GetWindowPosition) \
    X(GetWindowSize) \
    X(InitSubSystem) \
    X(LockTexture) \
    X(OpenAudioDevice) \
    X(PauseAudioDevice) \
    X(PeepEvents) \
    X(PollEvent) \
    X(PushEvent) \
    X(QueueAudio) \
    X(Quit) \
    X(QuitSubSystem) \
    X(RenderClear) \
    X(RenderCopy) \
    X(RenderPresent) \
    X(SetHint) \
    X(SetRenderDrawColor) \
    X(SetTextureScaleMode) \
    X(SetWindowFullscreen) \
    X(SetWindowMinimumSize) \
    X(SetWindowPosition) \
    X(SetWindowSize) \
    X(StartTextInput) \
    X(UnlockTexture) \
    X(WaitEvent) \
    X(WaitEventTimeout) \
    X(WasInit)
// clang-format on

struct SDL_SysWMinfo;

// SDL_CreateWindow is called as sdl->CreateWindow, and so on.
struct SdlLibrary {
#define NUCLIVO_SDL_POINTER(name) decltype(&SDL_##name) name;  // NOLINT(bugprone-macro-parentheses): a declarator
    NUCLIVO_SDL_FUNCTIONS(NUCLIVO_SDL_POINTER)
#undef NUCLIVO_SDL_POINTER
    // Typed here: SDL_syswm.h brings X11's names (Display, Font, Screen),
    // which the program's own would meet (windowsystem.h has its use).
    SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*);
};

// Loaded once; null when libSDL2 or one of its functions cannot be found.
const SdlLibrary* loadSdl();
