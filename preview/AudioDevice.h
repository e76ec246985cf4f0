// The sound output device of a playback, owned by its handle.
#pragma once

#include <SDL2/SDL.h>

// An SDL audio device: closed when the handle is closed or goes, which returns once the
// device's callback has left.
class TAudioDevice {
 public:
  TAudioDevice() = default;
  ~TAudioDevice() { Close(); }
  TAudioDevice(const TAudioDevice&) = delete;
  TAudioDevice& operator=(const TAudioDevice&) = delete;

  // Opens the default output device as AWanted asks; what it gives goes to AObtained. False
  // with SDL's reason in SDL_GetError().
  bool Open(const SDL_AudioSpec& AWanted, SDL_AudioSpec& AObtained) {
    Close();
    FId = SDL_OpenAudioDevice(nullptr, 0, &AWanted, &AObtained, 0);
    return FId != 0;
  }
  // Starts calling the callback.
  void Start() { SDL_PauseAudioDevice(FId, 0); }
  void Close() {
    if (FId != 0)
      SDL_CloseAudioDevice(FId);
    FId = 0;
  }

 private:
  SDL_AudioDeviceID FId = 0;
};
