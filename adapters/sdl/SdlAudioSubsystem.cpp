/*
 * Starts SDL audio and, only if that worked, quits it in the destructor, so that each successful
 * start is matched by one quit.
 */
#include "adapters/sdl/SdlAudioSubsystem.h"

#include <SDL.h>

#include <string>

#include "platform/log/Log.h"

namespace companion {

SdlAudioSubsystem::SdlAudioSubsystem() {
    available_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!available_) Log::Warning(std::string("No audio: ") + SDL_GetError());
}

SdlAudioSubsystem::~SdlAudioSubsystem() {
    if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace companion
