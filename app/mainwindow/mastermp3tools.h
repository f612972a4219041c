#pragma once
// The main window's commands that open the MP3 tool windows. The menus, the context menu
// and the scan button call these; the audio connector around them is theirs to switch.
#include <QString>

class Tmaster;
class Tid3x;
class TMP3S;

// Column 2 (the path) of the selected playlist item; empty when nothing is selected.
QString SelectedTrackPath(const Tmaster& m);

// "MP3 to Wav": stops playback, converts the selected track in a modal window, and leaves
// the player stopped with its playing and importing flags cleared. False without a selection.
bool OpenMp3ToWavWindow(Tmaster& m);
// "Scan/Decode File" (modal, released afterwards) and "MP3 ENV" (modeless; the window
// deletes itself when closed). False without a selection.
bool OpenMp3ScanWindow(Tmaster& m, bool modal, TMP3S** opened = nullptr);
// "Digital Compile": stops and closes the wave output, then re-encodes the selected track
// in a modal window. False without a selection.
bool OpenDigitalCompiler(Tmaster& m);
// "ID3" and "Edit ID3": adds a stop request (the playlist does not advance while a tag
// may be written) and shows a new modeless tag window, whose close withdraws it and frees
// the window. Returns the window, null without a selection.
Tid3x* OpenId3Editor(Tmaster& m);
// The ID3v2 editor on the track the player holds, modal and released afterwards. No menu
// or control reaches it.
void ID3V21Click(Tmaster& m);
