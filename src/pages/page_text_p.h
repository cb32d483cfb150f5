#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>

#include "pages/text_search_p.h"

namespace tp {
class RecordedPage;
}

namespace tp::preview {

// The text a recorded page drew, run by run, with each character's box in the page's device
// pixels: what a search of the preview reads. Texts that show the page count show `pageCount`.
PageText ReadPageText(const RecordedPage& page, std::optional<int> pageCount = std::nullopt);
// The page's text runs one after another, without their boxes: enough to tell that a page
// cannot hold a text (MayHold), without measuring a character.
std::u32string ReadPagePlainText(const RecordedPage& page,
                                 std::optional<int> pageCount = std::nullopt);

}  // namespace tp::preview
