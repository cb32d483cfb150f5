#pragma once

#include <QString>
#include <string_view>

class QPaintDevice;

// Helpers shared by the device-context sources; not part of the platform interface.
namespace tp::dc_detail {

// ANSI (CP1252) bytes as text to draw. Bytes CP1252 leaves undefined keep their code points,
// so nothing a report holds is dropped from a line.
QString AnsiToQString(std::string_view ansi);

// A small image at a printer's resolution that text is measured on. One per resolution for
// the life of the process: every context of that resolution measures alike, and a page
// recording measures exactly as the printer it was made for.
QPaintDevice* MeasuringDevice(double dpiX, double dpiY);

}  // namespace tp::dc_detail
