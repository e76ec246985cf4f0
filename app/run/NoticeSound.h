// The notice sound at the end of a run: a short two-note chime made in code and played through
// the program's own audio output (SDL).
#pragma once

#include <QTimer>
#include <cstdint>
#include <vector>

// The chime as mono signed 16-bit samples at ASampleRate: two notes, each rising quickly and
// fading out to silence, 0.4 s in all.
std::vector<int16_t> NoticeTone(int ASampleRate);

// Plays the chime on the default audio device. UI thread; Play returns at once and the device
// is closed again once the chime is over (on the UI thread's event loop).
class TNoticeSound {
 public:
  TNoticeSound();
  ~TNoticeSound();
  TNoticeSound(const TNoticeSound&) = delete;
  TNoticeSound& operator=(const TNoticeSound&) = delete;

  // False, with a line in the log, when no audio device opens. A chime still playing is cut
  // off by the new one.
  bool Play();
  bool Playing() const { return FDevice != 0; }

 private:
  void Close();

  uint32_t FDevice = 0;  // the SDL audio device while the chime plays
  QTimer FCloseTimer;    // closes the device once the chime is over
};
