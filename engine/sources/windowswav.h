#pragma once
// The 44-byte RIFF/WAVE header the engine writes in front of the audio it extracts.
#include <cstdint>

class QIODevice;

#pragma pack(push, 1)
struct TWavHeader {
  char RiffId[4];        // "RIFF"
  uint32_t RiffSize;     // data size + 36
  char WaveId[4];        // "WAVE"
  char FmtId[4];         // "fmt "
  uint32_t FmtSize;      // 16
  uint16_t FormatTag;    // 1, PCM
  uint16_t Channels;     // always 2
  uint32_t SampleRate;
  uint32_t ByteRate;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  char DataId[4];        // "data"
  uint32_t DataSize;
};
#pragma pack(pop)
static_assert(sizeof(TWavHeader) == 44);

// Fills the header for stereo PCM. Numbers are stored little-endian.
void BuildWavHeader(int32_t sampleRate, uint16_t bitsPerSample, int32_t dataSize, TWavHeader& header);
// The header of a CD audio file (44,100 Hz, 16-bit stereo) holding `dataSize` bytes; a
// size beyond what the RIFF fields hold is stored as their largest.
TWavHeader CdAudioWavHeader(int64_t dataSize);
// Writes the header at position 0; the position afterwards (44), or 0 when not all of it was written.
int64_t WriteWavHeader(QIODevice& stream, const TWavHeader& header);
