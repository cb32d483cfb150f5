#include "pages/page_text_p.h"
#include "recording/recording_p.h"

namespace tp::preview {

PageText ReadPageText(const RecordedPage& page, std::optional<int> pageCount) {
    PageText runs;
    for (RecordedText& recorded : page.Texts(pageCount)) {
        TextRun run;
        // One box for each UTF-16 unit: a character beyond the first plane has two.
        for (std::size_t i = 0; i < recorded.text.size(); ++i) {
            const char32_t c = recorded.text[i];
            run.text += QString::fromUcs4(&c, 1);
            const QRectF box = i < recorded.boxes.size() ? recorded.boxes[i] : QRectF();
            run.boxes.push_back(box);
            if (c > 0xFFFF) run.boxes.push_back(box);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::u32string ReadPagePlainText(const RecordedPage& page, std::optional<int> pageCount) {
    std::u32string plain;
    for (const std::u32string& text : page.PlainTexts(pageCount)) plain += text;
    return plain;
}

}  // namespace tp::preview
