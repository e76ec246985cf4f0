// What a playback reports to its player (IPlaybackOwner), and how the player's notifications
// reach the application: the state announcements, the position rules and the event thread.
#include <cmath>

#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "preview/FFPlayer.h"

extern "C" {
#include <libavutil/avutil.h>
}

void TCustomPlayer::ReportError(const std::string& AMsg, TLogLevel ALevel, bool AStore) {
  if (AStore)
    FLastErrMsg = AMsg;
  TFFLogger::Instance().Log(this, ALevel, AMsg);
}

void TCustomPlayer::PlaybackLog(TLogLevel ALevel, const std::string& AMsg, bool AStore) {
  if (AStore)
    FLastErrMsg = AMsg;
  // Queued, not waited for: the main thread may be waiting for this thread (closing a stream
  // it switches, or the audio device).
  TFFLogger::Instance().Post(this, ALevel, AMsg);
}

void TCustomPlayer::PlaybackState(TPlayState AState) {
  AnnounceState(AState);
}

void TCustomPlayer::PlaybackPosition(int64_t APosition, int64_t ADuration) {
  int64_t p = APosition;
  FCurrentPTS = p;
  if (ADuration > 0 && p >= ADuration) {
    if (FLastPTS != ADuration)
      FLastPTS = AV_NOPTS_VALUE;
    p = ADuration;
  }
  const int64_t last = FLastPTS;
  if (last == AV_NOPTS_VALUE || std::llabs(p - last) > 10000) {
    FLastPTS = p;
    if (OnPosition)
      FPlayEvent.Put(TPlayEvent::kPosition, p);
  }
}

void TCustomPlayer::PictureShown(double AAVDiffMs, bool AHasDiff) {
  std::lock_guard<std::mutex> lock(FStatsLock);
  ++FStats.PicturesShown;
  if (AHasDiff)
    FStats.AVDiffMs.push_back(AAVDiffMs);
}

void TCustomPlayer::PictureDropped() {
  std::lock_guard<std::mutex> lock(FStatsLock);
  ++FStats.PicturesDropped;
}

bool TCustomPlayer::HookWanted() {
  return FHook && OnHook;
}

bool TCustomPlayer::RunHook(TRGBBitmap& ABitmap, int64_t APTS) {
  try {
    OnHook(this, ABitmap, APTS);
    return true;
  } catch (const std::exception& e) {
    PlaybackLog(llError, std::string("Error occurs OnHook: ") + e.what(), false);
  } catch (...) {
    PlaybackLog(llError, "Error occurs OnHook: unknown exception", false);
  }
  return false;
}

void TCustomPlayer::AnnounceState(TPlayState AState) {
  const auto put = [this](TPlayState AOne) {
    FState = AOne;
    if (OnState)
      FPlayEvent.Put(TPlayEvent::kState, AOne);
  };
  std::lock_guard<std::mutex> lock(FAnnounceLock);
  switch (AState) {
    case psPlay:
      // The playback's threads run before the play thread announces the playback, so what
      // they reported in the meantime (the pause of a paused open, for one) follows it here.
      FPlayAnnounced = true;
      put(psPlay);
      for (TPlayState held : FHeldStates)
        put(held);
      FHeldStates.clear();
      return;
    case psStop:
      FPlayAnnounced = false;
      FHeldStates.clear();
      put(psStop);
      return;
    default:
      if (FPlayAnnounced)
        put(AState);
      else
        FHeldStates.push_back(AState);
  }
}

void TCustomPlayer::EventThread() {
  TPlayEventEntry entry;
  while (FPlayEvent.Wait(entry)) {
    if (FDestroying || (entry.Kind != TPlayEvent::kPosition && entry.Kind != TPlayEvent::kState))
      continue;
    std::function<void()> deliver;
    if (entry.Kind == TPlayEvent::kPosition) {
      FEventPTS = entry.Value;
      deliver = [this, pts = entry.Value] {
        if (!FDestroying && OnPosition)
          OnPosition(this, pts);
      };
    } else {
      FEventState = static_cast<TPlayState>(entry.Value);
      deliver = [this, state = static_cast<TPlayState>(entry.Value)] {
        if (!FDestroying && OnState)
          OnState(this, state);
      };
    }
    try {
      if (FTriggerEventInMainThread)
        TMainThreadQueue::Instance().Synchronize(deliver);
      else
        deliver();
    } catch (const std::exception& e) {
      TFFLogger::Instance().Log(this, llError,
                                std::string("Error occurs in a handler: ") + e.what());
    }
  }
  FEventThreadDone.Set();
}

TPlaybackStats TCustomPlayer::Stats() {
  std::lock_guard<std::mutex> lock(FStatsLock);
  return FStats;
}
