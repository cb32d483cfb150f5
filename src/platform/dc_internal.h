#pragma once

#include <QString>
#include <string_view>

class QPaintDevice;

// Helpers shared by the device-context sources; not part of the platform interface.
namespace tp::dc_detail {

// An application's text as text to draw: UTF-8, with bytes that are not UTF-8 read as CP1252
// (see DecodeApiText), so nothing a report holds is dropped from a line.
QString ApiTextToQString(std::string_view text);

// A small image at a printer's resolution that text is measured on. One per resolution for
// the life of the process: every context of that resolution measures alike, and a page
// recording measures exactly as the printer it was made for.
QPaintDevice* MeasuringDevice(double dpiX, double dpiY);

}  // namespace tp::dc_detail
