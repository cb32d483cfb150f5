/*
 * Converts application text to a QString by way of UTF-32 code points.
 */
#include "platform/dc_internal.h"
#include "platform/text.h"

namespace tp::dc_detail {

QString ApiTextToQString(std::string_view text) {
    const std::u32string decoded = DecodeApiText(text);
    // Passing the length keeps text after a zero character.
    return QString::fromUcs4(decoded.data(), static_cast<qsizetype>(decoded.size()));
}

}  // namespace tp::dc_detail
