// velnor-play: plays one media file in an SDL window (or without one) through the preview
// player. Space pauses, arrow keys seek, s steps, m mutes, q or closing the window quits.
#include <SDL2/SDL.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/PlayOptions.h"
#include "cli/SDLWindowSurface.h"
#include "core/MainThreadQueue.h"
#include "preview/FFPlayer.h"

namespace {

constexpr int kExitPlayed = 0;
constexpr int kExitNotOpened = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

volatile sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) {
  gInterrupted = 1;
}

// AHadSound: the playback had a sound stream.
void PrintStats(TFFPlayer& APlayer, bool AHadSound) {
  const TPlaybackStats stats = APlayer.Stats();
  const TAVSummary av = SummariseAVDiff(stats.AVDiffMs);
  std::printf("pictures shown: %lld\n", static_cast<long long>(stats.PicturesShown));
  std::printf("pictures dropped: %lld\n", static_cast<long long>(stats.PicturesDropped));
  // Without sound there is no difference to tell (0 % within would read as total drift).
  if (!AHadSound) {
    std::printf("audio-video difference: no sound\n");
    std::printf("pictures within -60..+40 ms: no sound\n");
    return;
  }
  std::printf(
      "audio-video difference: mean %.1f ms, largest ahead %.1f ms, largest behind %.1f ms\n",
      av.MeanMs, av.AheadMs, av.BehindMs);
  std::printf("pictures within -60..+40 ms: %.1f%%\n", av.WithinPercent);
}

}  // namespace

int main(int argc, char** argv) {
  TPlayOptions options;
  std::string error;
  if (!ParsePlayOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "velnor-play: %s\n%s", error.c_str(), kPlayUsage);
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(kPlayUsage, stdout);
    return kExitPlayed;
  }
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  TSDLWindowSurface surface;
  TSDLWindowSurface* window = nullptr;
  if (!options.NoDisplay) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !surface.Create(options.FileName.c_str())) {
      std::fprintf(stderr, "velnor-play: no window: %s\n", SDL_GetError());
      return kExitNotOpened;
    }
    window = &surface;
    // Main-thread calls wake the event wait below.
    const uint32_t wake = surface.PaintEvent();
    TMainThreadQueue::Instance().SetWakeUp([wake] {
      SDL_Event event{};
      event.type = wake;
      SDL_PushEvent(&event);
    });
  }

  int status = kExitPlayed;
  {
    TFFPlayer player;
    if (!player.LoadAVLib("")) {
      std::fprintf(stderr, "velnor-play: %s\n", player.LastErrMsg().c_str());
      return kExitNotOpened;
    }
    std::atomic<bool> ended{false};
    player.OnState = [&ended](void*, TPlayState AState) {
      if (AState == psEnd || AState == psStop)
        ended = true;
    };
    player.SetDisableDisplay(options.NoDisplay);
    player.SetAudioVolume(options.Volume);
    player.SetMute(options.Mute);
    player.set_start_time(options.StartUs);
    if (!player.Open(options.FileName, window, options.Paused)) {
      std::fprintf(stderr, "velnor-play: %s\n", player.LastErrMsg().c_str());
      TMainThreadQueue::Instance().SetWakeUp(nullptr);
      return kExitNotOpened;
    }
    const bool hadSound = player.AudioStreamIndex() >= 0;
    bool quit = false;
    while (!quit && !ended && !gInterrupted) {
      if (window) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 20)) {
          do {
            if (event.type == SDL_QUIT) {
              quit = true;
            } else if (event.type == SDL_WINDOWEVENT &&
                       event.window.windowID == surface.WindowID()) {
              if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                surface.Resized(event.window.data1, event.window.data2);
                player.SurfaceResized(event.window.data1, event.window.data2);
              } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                player.SurfaceExposed();
              } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit = true;
              }
            } else if (event.type == SDL_KEYDOWN) {
              switch (event.key.keysym.sym) {
                case SDLK_SPACE:
                  player.TogglePause();
                  break;
                case SDLK_LEFT:
                  player.Seek(-10.0);
                  break;
                case SDLK_RIGHT:
                  player.Seek(10.0);
                  break;
                case SDLK_DOWN:
                  player.Seek(-60.0);
                  break;
                case SDLK_UP:
                  player.Seek(60.0);
                  break;
                case SDLK_s:
                  player.StepToNextFrame();
                  break;
                case SDLK_m:
                  player.SetMute(!player.Mute());
                  break;
                case SDLK_q:
                case SDLK_ESCAPE:
                  quit = true;
                  break;
                default:
                  break;
              }
            }
          } while (SDL_PollEvent(&event));
        }
        surface.Paint();
        TMainThreadQueue::Instance().CheckSynchronize(0);
      } else {
        TMainThreadQueue::Instance().CheckSynchronize(20);
      }
    }
    if (gInterrupted)
      status = kExitInterrupted;
    player.Stop(true);
    // A playback that could decode nothing of its file ends with its reason.
    if (status == kExitPlayed && !player.LastErrMsg().empty()) {
      std::fprintf(stderr, "velnor-play: %s\n", player.LastErrMsg().c_str());
      status = kExitNotOpened;
    }
    if (options.Stats)
      PrintStats(player, hadSound);
  }
  TMainThreadQueue::Instance().SetWakeUp(nullptr);
  if (window) {
    surface.Destroy();
    SDL_Quit();
  }
  return status;
}
