/*
 * Keeps the one MP3 encoder factory behind a mutex, so it can be installed and fetched from
 * different threads.
 */
#include "engine/tools/trackcopyencoder.h"

#include <mutex>

namespace {
std::mutex encoderMutex;
TAudioFileEncoderFactory mp3Encoder;
}  // namespace

void SetTrackCopyMp3Encoder(TAudioFileEncoderFactory factory) {
  std::lock_guard lock(encoderMutex);
  mp3Encoder = std::move(factory);
}

TAudioFileEncoderFactory TrackCopyMp3Encoder() {
  std::lock_guard lock(encoderMutex);
  return mp3Encoder;
}
