#pragma once

#include <optional>

#include "preview/text_search.h"

namespace tp {
class RecordedPage;
}

namespace tp::preview {

// The text a recorded page drew, run by run, with each character's box in the page's device
// pixels: what a search of the preview reads. One box for each UTF-16 unit of a run's text (the
// second half of a pair gets an empty box at the character's end), as QString indexes it.
PageText ReadPageText(const RecordedPage& page, std::optional<int> pageCount = std::nullopt);

}  // namespace tp::preview
