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
#include "core/Version.h"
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

// A key of the window: true when it asks to quit.
bool OnKey(TFFPlayer& APlayer, SDL_Keycode AKey) {
  switch (AKey) {
    case SDLK_SPACE:
      APlayer.TogglePause();
      break;
    case SDLK_LEFT:
      APlayer.Seek(-10.0);
      break;
    case SDLK_RIGHT:
      APlayer.Seek(10.0);
      break;
    case SDLK_DOWN:
      APlayer.Seek(-60.0);
      break;
    case SDLK_UP:
      APlayer.Seek(60.0);
      break;
    case SDLK_s:
      APlayer.StepToNextFrame();
      break;
    case SDLK_m:
      APlayer.SetMute(!APlayer.Mute());
      break;
    case SDLK_q:
    case SDLK_ESCAPE:
      return true;
    default:
      break;
  }
  return false;
}

// One event of the window: true when it asks to quit.
bool OnEvent(const SDL_Event& AEvent, TSDLWindowSurface& ASurface, TFFPlayer& APlayer) {
  if (AEvent.type == SDL_QUIT)
    return true;
  if (AEvent.type == SDL_KEYDOWN)
    return OnKey(APlayer, AEvent.key.keysym.sym);
  if (AEvent.type != SDL_WINDOWEVENT || AEvent.window.windowID != ASurface.WindowID())
    return false;
  if (AEvent.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    ASurface.Resized(AEvent.window.data1, AEvent.window.data2);
    APlayer.SurfaceResized(AEvent.window.data1, AEvent.window.data2);
  } else if (AEvent.window.event == SDL_WINDOWEVENT_EXPOSED) {
    APlayer.SurfaceExposed();
  }
  return AEvent.window.event == SDL_WINDOWEVENT_CLOSE;
}

// Opens the window unless the options ask for none; false when it cannot be opened.
bool OpenWindow(const TPlayOptions& AOptions, TSDLWindowSurface& ASurface,
                TSDLWindowSurface*& AWindow) {
  AWindow = nullptr;
  if (AOptions.NoDisplay)
    return true;
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !ASurface.Create(AOptions.FileName.c_str())) {
    std::fprintf(stderr, "velnor-play: no window: %s\n", SDL_GetError());
    return false;
  }
  AWindow = &ASurface;
  // Main-thread calls wake the event wait of the play loop.
  const uint32_t wake = ASurface.PaintEvent();
  TMainThreadQueue::Instance().SetWakeUp([wake] {
    SDL_Event event{};
    event.type = wake;
    SDL_PushEvent(&event);
  });
  return true;
}

// Serves the window (or only the main-thread queue without one) until the playback ends, the
// user quits or a signal interrupts.
void PlayLoop(TFFPlayer& APlayer, TSDLWindowSurface* AWindow, const std::atomic<bool>& AEnded) {
  bool quit = false;
  while (!quit && !AEnded && !gInterrupted) {
    if (!AWindow) {
      TMainThreadQueue::Instance().CheckSynchronize(20);
      continue;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 20)) {
      do {
        quit = OnEvent(event, *AWindow, APlayer) || quit;
      } while (SDL_PollEvent(&event));
    }
    AWindow->Paint();
    TMainThreadQueue::Instance().CheckSynchronize(0);
  }
}

// Plays the file of AOptions to its end; the exit status.
int Play(const TPlayOptions& AOptions, TSDLWindowSurface* AWindow) {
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
  player.SetDisableDisplay(AOptions.NoDisplay);
  player.SetAudioVolume(AOptions.Volume);
  player.SetMute(AOptions.Mute);
  player.set_start_time(AOptions.StartUs);
  if (!player.Open(AOptions.FileName, AWindow, AOptions.Paused)) {
    std::fprintf(stderr, "velnor-play: %s\n", player.LastErrMsg().c_str());
    return kExitNotOpened;
  }
  const bool hadSound = player.AudioStreamIndex() >= 0;
  PlayLoop(player, AWindow, ended);
  int status = gInterrupted ? kExitInterrupted : kExitPlayed;
  player.Stop(true);
  // A playback that could decode nothing of its file ends with its reason.
  if (status == kExitPlayed && !player.LastErrMsg().empty()) {
    std::fprintf(stderr, "velnor-play: %s\n", player.LastErrMsg().c_str());
    status = kExitNotOpened;
  }
  if (AOptions.Stats)
    PrintStats(player, hadSound);
  return status;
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
  if (options.Version) {
    std::printf("%s\n", VersionLine("velnor-play").c_str());
    return kExitPlayed;
  }
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  TSDLWindowSurface surface;
  TSDLWindowSurface* window = nullptr;
  if (!OpenWindow(options, surface, window))
    return kExitNotOpened;
  const int status = Play(options, window);
  TMainThreadQueue::Instance().SetWakeUp(nullptr);
  if (window) {
    surface.Destroy();
    SDL_Quit();
  }
  return status;
}
