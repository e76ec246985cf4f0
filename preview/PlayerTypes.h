// Enumerations, limits and small synchronisation records shared by the preview player and its
// playback pipeline.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>

enum TPlayState : int32_t { psPlay, psPause, psResume, psStep, psStop, psEnd };
enum TRepeatType : int32_t { rtNone, rtStop, rtLoop };
enum TShowAudio : int32_t { saNone, saWave, saRDFT };
enum TAudioDriver : int32_t { adDefault, adDirectSound, adWaveOut };
enum TVideoDriver : int32_t { vdDefault, vdDirectDraw, vdGDI };
enum Tav_sync_type : int32_t { AV_SYNC_AUDIO_MASTER, AV_SYNC_VIDEO_MASTER, AV_SYNC_EXTERNAL_CLOCK };
enum TSeekFlag : int32_t { sfBackward, sfByte, sfAny, sfFrame };

// A set of seek flags; bit n stands for value n, which makes the bits exactly the library's
// seek flags (backward 1, byte 2, any 4, frame 8).
class TSeekFlags {
 public:
  constexpr TSeekFlags() = default;
  constexpr TSeekFlags(std::initializer_list<TSeekFlag> AFlags) {
    for (TSeekFlag f : AFlags)
      FBits |= 1 << f;
  }
  constexpr bool Contains(TSeekFlag AFlag) const { return (FBits >> AFlag) & 1; }
  constexpr int Bits() const { return FBits; }

 private:
  int FBits = 0;
};

// Mixing volume, 0 (silent) to 128 (full).
using TAudioVolume = int32_t;
inline constexpr TAudioVolume kMaxAudioVolume = 128;

// Limits of one playback.
namespace playback {
inline constexpr int kMaxQueueBytes = 15 * 1024 * 1024;  // all packet queues together
inline constexpr int kAudioQueueEnoughBytes = 327680;
inline constexpr int kQueueEnoughPackets = 5;  // video and subtitle queues
inline constexpr int kPacketNodeBytes = 72;    // counted per queued packet
inline constexpr int kPictureQueueSize = 2;
inline constexpr int kSubpictureQueueSize = 4;
inline constexpr int kAudioBufferBytes = 288000;
inline constexpr int kAudioDeviceSamples = 1024;
inline constexpr int kSampleArraySize = 131072;
inline constexpr double kSyncThreshold = 0.01;     // seconds
inline constexpr double kNoSyncThreshold = 10.0;   // seconds
inline constexpr int kAudioDiffAverageCount = 20;  // measurements
inline constexpr int kSampleCorrectionPercent = 10;
inline constexpr double kLateDropMargin = 0.5;       // seconds
inline constexpr int64_t kSoundHoldLimit = 2000000;  // µs the sound waits for a first picture
// Sound whose time lies this much (seconds) after the picture on show waits for its time.
inline constexpr double kSoundEarlyMargin = 0.1;
inline constexpr int kDefaultWidth = 640;
inline constexpr int kDefaultHeight = 480;
}  // namespace playback

// Waits until ADone() holds. On the main thread it serves main-thread calls meanwhile (a
// playback thread may be waiting for one). The wait is a condition wait: whatever makes ADone()
// true calls NotifyWaiters afterwards (TManualEvent::Set does).
void WaitServing(const std::function<bool()>& ADone);
// Any thread: wakes every WaitServing to look at its condition again.
void NotifyWaiters();

// A mutex that the main thread waits for while it serves main-thread calls: a thread its holder
// waits for may itself be waiting for the main thread (a log line, a notification).
class TServedMutex {
 public:
  void lock();
  bool try_lock() { return FMutex.try_lock(); }
  // Unlocks and wakes a main thread waiting in lock.
  void unlock();

 private:
  std::mutex FMutex;
};

// A manual-reset event: stays set until reset; waiters see it at once while it is set.
class TManualEvent {
 public:
  explicit TManualEvent(bool ASignalled) : FSet(ASignalled) {}
  // Sets the event and wakes its waiters and every WaitServing.
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits up to AMs milliseconds; true when the event is set.
  bool WaitFor(int AMs) const;

 private:
  mutable std::mutex FLock;
  mutable std::condition_variable FCond;
  bool FSet;
};

// One entry of the event ring. Kind 0: none, 1: position (Value in µs), 2: state (Value the
// state's ordinal), 3: finish.
struct TPlayEventEntry {
  int32_t Kind = 0;
  int64_t Value = 0;
};

// The event ring between the playback threads and the event thread: ten entries; a new entry
// of the same kind as the newest one overwrites it, so undelivered notifications of one kind
// collapse into the latest; when the ring is full the oldest entry is dropped. Thread-safe.
class TPlayEvent {
 public:
  static constexpr int kSize = 10;
  static constexpr int32_t kPosition = 1;
  static constexpr int32_t kState = 2;
  static constexpr int32_t kFinish = 3;

  void Put(int32_t AKind, int64_t AValue);
  // The oldest entry, or kind 0 when the ring is empty.
  TPlayEventEntry Get();
  // Waits for an entry and takes the oldest; false once the ring is closed.
  bool Wait(TPlayEventEntry& AEntry);
  // Ends the waiting for good.
  void Close();
  // Number of entries waiting.
  int Count();
  // Set while entries wait.
  TManualEvent Event{false};

 private:
  TPlayEventEntry TakeOldest();  // Lock held, an entry waiting

  std::mutex Lock;
  std::condition_variable FPut;
  bool FClosed = false;
  int32_t Header = 0;  // read position
  int32_t Tailer = 0;  // write position
  int32_t FCount = 0;
  std::array<TPlayEventEntry, kSize> Events{};
};
