#pragma once
// CD-Text as the CD reader hands it out: blocks of text fields, block 0 the disc and
// block n track n, read from the packs of READ TOC format 5 (block 0 of the lead-in,
// single-byte characters).
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace qv::cd {

// The fields in the order of their pack types; UPC/ISRC is the ninth.
enum class CdTextField { Title, Performer, Songwriter, Composer, Arranger, Message, DiscId, Genre, UpcIsrc };
constexpr int kCdTextFields = 9;
using CdTextBlock = std::array<QString, kCdTextFields>;

// Parses the packs after the 4-byte header of a READ TOC format 5 reply. Packs whose
// CRC is wrong, of other blocks or of double-byte text are left out; texts are cut to
// 160 characters and cleared of control characters. Empty when there is no usable
// text; otherwise block 0 and one block per track up to the highest track named.
std::vector<CdTextBlock> parseCdText(const uint8_t* data, size_t size);

}  // namespace qv::cd
