#pragma once
// The sector viewers' dump: per line the offset, the bytes in hexadecimal and the bytes
// as characters.
#include <QString>
#include <cstddef>
#include <cstdint>

// "0000:  00 FF 41 ... ; .ÿA..." — one line per perLine bytes (the last may be shorter),
// offsets in four decimal digits from firstOffset, bytes below 20h shown as ".", the
// others as Latin-1 characters. Lines end in "\n".
QString DumpBytes(const uint8_t* buffer, size_t count, int perLine = 12, int firstOffset = 0);
