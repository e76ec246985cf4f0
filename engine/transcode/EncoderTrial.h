// Which setting an encoder refused. The settings of an encoder context are kept before it is
// opened; when the opening fails, the encoder is opened again on trial with them, once as they
// were and once with each setting replaced by one it surely takes (frame size, frame rate,
// bit rates, sample rate, channels). The setting whose replacement lets it open is the one it
// refused.
#pragma once

#include <functional>

#include "core/AVHandles.h"
#include "engine/options/OptionRecords.h"

class TEncoderTrial {
 public:
  // Keeps the settings of AEncoder, which is about to be opened.
  explicit TEncoderTrial(const AVCodecContext& AEncoder);
  TEncoderTrial(const TEncoderTrial&) = delete;
  TEncoderTrial& operator=(const TEncoderTrial&) = delete;

  // After ACodec refused to open with the kept settings: the setting it refused, Unknown when
  // it opens with them as they were (the refusal lies elsewhere) or with none of them replaced
  // alone. AApplyOptions gives a new context the task's codec options, the codec's own among
  // them, which a failed opening frees. The trials log nothing. Takes the codec lock; call it
  // without.
  TRefusedSetting RefusedSetting(const AVCodec* ACodec,
                                 const std::function<void(AVCodecContext*)>& AApplyOptions) const;

 private:
  // ASetting replaced in a context like the kept one (Unknown: none), opened on trial.
  bool OpensWith(TRefusedSetting ASetting, const AVCodec* ACodec,
                 const std::function<void(AVCodecContext*)>& AApplyOptions) const;

  TCodecContextHandle FKept;  // no codec; holds the settings only
};
