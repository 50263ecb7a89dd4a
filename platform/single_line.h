#pragma once
// A single-line edit takes no line break: typed, pasted or set by code, a
// control character becomes a blank, so that one line of text stays one
// line wherever it is stored.

class QLineEdit;

namespace platform {

void MakeSingleLine(QLineEdit* edit);

}  // namespace platform
