#pragma once
// What every fuzz target shares: the readers take file names, so each input is written
// to a file of its own in a private folder, and message boxes answer at once.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace qv::fuzz {

// The private folder of this process (with a trailing '/'), removed at exit.
QString workDir();
// Writes the input to workDir() + name and returns that path.
QString writeInput(const uint8_t* data, size_t size, const QString& name);
// Installs a Dialogs service that answers every box with its first button, silently.
void quietDialogs();

}  // namespace qv::fuzz
