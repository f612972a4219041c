#pragma once
// A field that shows a value the user may read, select and copy but not change (a server
// address, a disc title, a device name), told to a screen reader as what it is: read
// only, and not editable. Qt tells every line edit as editable, a read-only one as read
// only as well, and the reader cannot know which to believe.
class QLineEdit;

namespace qv {

// Makes the field read only (for good) and read so. Its text, cursor and selection reach
// the reader as they do for any line edit.
void ReadOnlyField(QLineEdit* field);

}  // namespace qv
