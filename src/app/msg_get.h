#pragma once
// The app/ area: the demonstration program's window and the value entry dialog (MsgGet). It may
// use: builder, calibration_ui, preview. The map of all areas is docs/architecture.md.

#include <memory>
#include <string>

#include "core/export.h"
#include "data/value.h"

class QDialog;

// The value entry dialog offered to applications: a prompt, one edit field for a value, an
// optional picture at the left, Ok and Cancel. Texts are ANSI (CP1252) bytes.
//
// The field keeps the value's kind: a text is edited in a field as wide as the text and comes
// back padded with blanks to that width (an empty text has no limit); a number takes only
// digits, a sign and the decimal point; a date is typed in the current date format and must be
// a real day or all blank (the empty date); a flag is a check box. A value of any other kind is
// shown as its text and cannot be changed. Ok without editing gives back the value as it was.
namespace tp {

// Asks for one value in a modal dialog. True when confirmed with Ok: only then is uValue
// replaced. cBmpFile names a bitmap file, cResName a bitmap of the current resource bundle; both
// are shown at the same place when both are given. Without a person at the screen no window
// opens: the next scripted answer decides (Ok confirms the value unchanged; anything else, or no
// answer, cancels).
TP_EXPORT bool MsgGet(const std::string& cTitle, const std::string& cPrompt, Value& uValue,
                      const std::string& cBmpFile = {}, const std::string& cResName = {});

// What MsgGet does with a person at the screen, whatever the mode: shows the dialog modal,
// waits for it to close and replaces uValue when it closed with Ok.
TP_EXPORT bool ExecMsgGet(const std::string& cTitle, const std::string& cPrompt, Value& uValue,
                          const std::string& cBmpFile = {}, const std::string& cResName = {});

// The dialog's window, not yet shown. Its field starts from uValue; Ok writes the field into
// uValue (which must outlive the dialog) and accepts, unless the field does not hold a valid
// value: then it beeps and keeps the dialog open. Cancel, Escape or closing the window reject
// and leave uValue alone.
TP_EXPORT std::unique_ptr<QDialog> MakeMsgGetDialog(const std::string& cTitle,
                                                    const std::string& cPrompt, Value& uValue,
                                                    const std::string& cBmpFile = {},
                                                    const std::string& cResName = {});

}  // namespace tp
