#pragma once

#include "preview/text_search.h"

class QPicture;

namespace tp::preview {

// The text a recorded page drew, run by run, with each character's box in the page's device
// pixels: what a search of the preview reads. Taken by replaying the page onto a device that
// draws nothing and keeps the text it is given.
PageText ReadPageText(const QPicture& page);

}  // namespace tp::preview
