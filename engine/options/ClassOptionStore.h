// An object of an AVClass made only to hold values of that class's options: the private
// options of a codec or container that does not exist yet.
#pragma once

#include <string>

extern "C" {
#include <libavutil/log.h>
}

class TClassOptionStore {
 public:
  // Zero-filled memory large enough for every option AClass declares, with the class pointer
  // as its first member (as the option system requires) and every option at its default.
  explicit TClassOptionStore(const AVClass* AClass);
  // Frees the values (strings, dictionaries, layouts) and the memory.
  ~TClassOptionStore();
  TClassOptionStore(const TClassOptionStore&) = delete;
  TClassOptionStore& operator=(const TClassOptionStore&) = delete;

  const AVClass* Class() const { return FClass; }
  // The object to hand to av_opt_* calls.
  void* Object() const { return FObject; }

 private:
  const AVClass* FClass;
  void* FObject;
};
