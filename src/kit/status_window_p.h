#pragma once
// Internal to the toolkit: not part of its API.

#include <string>

class QDialog;

namespace tp {

// The "Status" window's dialog, built but not shown: a caption and a modal frame, 5 text rows
// by 40 text columns of the dialog font, the text at row 1, column 7, black on light grey.
// The caller owns it.
QDialog* BuildStatusWindow(const std::string& title, const std::string& text);

}  // namespace tp
