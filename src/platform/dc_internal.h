#pragma once

#include <QString>
#include <string_view>

// Helpers shared by the device-context sources; not part of the platform interface.
namespace tp::dc_detail {

// An application's text as text to draw: UTF-8, with bytes that are not UTF-8 read as CP1252
// (see DecodeApiText), so nothing a report holds is dropped from a line.
QString ApiTextToQString(std::string_view text);

}  // namespace tp::dc_detail
