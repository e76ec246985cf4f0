// The notice sound at the end of a run.
#include "app/run/NoticeSound.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/FFLogger.h"

namespace {

constexpr int kSampleRate = 44100;

struct TNote {
  double FrequencyHz;
  double Seconds;
};
constexpr TNote kNotes[] = {{880.0, 0.15}, {1318.5, 0.25}};  // A5, then E6
constexpr double kAmplitude = 0.3;                           // of full scale
constexpr double kAttackSeconds = 0.005;

}  // namespace

std::vector<int16_t> NoticeTone(int ASampleRate) {
  std::vector<int16_t> samples;
  if (ASampleRate <= 0)
    return samples;
  for (const TNote& note : kNotes) {
    const int count = static_cast<int>(note.Seconds * ASampleRate);
    const int attack = std::max(1, static_cast<int>(kAttackSeconds * ASampleRate));
    for (int i = 0; i < count; ++i) {
      // A quick rise, then a linear fade that reaches silence at the note's last sample.
      const double envelope = i < attack ? static_cast<double>(i) / attack
                                         : static_cast<double>(count - 1 - i) / (count - attack);
      const double value = kAmplitude * envelope *
                           std::sin(2.0 * std::numbers::pi * note.FrequencyHz * i / ASampleRate);
      samples.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
    }
  }
  return samples;
}

TNoticeSound::TNoticeSound() {
  FCloseTimer.setSingleShot(true);
  QObject::connect(&FCloseTimer, &QTimer::timeout, [this] { Close(); });
}

TNoticeSound::~TNoticeSound() {
  Close();
}

bool TNoticeSound::Play() {
  Close();
  // The preview player may have started the audio subsystem with its own driver; a second
  // device beside its one is fine. Otherwise the default driver is started here and left up.
  if (SDL_GetCurrentAudioDriver() == nullptr && SDL_AudioInit(nullptr) != 0) {
    TFFLogger::Instance().LogFmt(this, llWarning, "notice sound: no audio: %s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    TFFLogger::Instance().LogFmt(this, llWarning, "notice sound: no audio device: %s",
                                 SDL_GetError());
    return false;
  }
  const std::vector<int16_t> tone = NoticeTone(kSampleRate);
  if (SDL_QueueAudio(device, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t))) !=
      0) {
    TFFLogger::Instance().LogFmt(this, llWarning, "notice sound: %s", SDL_GetError());
    SDL_CloseAudioDevice(device);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  FDevice = device;
  // The chime's length and some room for the device's own buffer.
  FCloseTimer.start(static_cast<int>(tone.size() * 1000 / kSampleRate) + 300);
  return true;
}

void TNoticeSound::Close() {
  FCloseTimer.stop();
  if (FDevice == 0)
    return;
  SDL_CloseAudioDevice(FDevice);
  FDevice = 0;
}
