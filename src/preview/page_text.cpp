#include "preview/page_text.h"

#include "platform/recording.h"

namespace tp::preview {

PageText ReadPageText(const RecordedPage& page, std::optional<int> pageCount) {
    PageText runs;
    for (const RecordedText& recorded : page.Texts(pageCount)) {
        TextRun run;
        for (std::size_t i = 0; i < recorded.text.size(); ++i) {
            const char32_t c = recorded.text[i];
            const QRectF box = i < recorded.boxes.size() ? recorded.boxes[i] : QRectF();
            run.text += QString::fromUcs4(&c, 1);
            run.boxes.push_back(box);
            if (c >= 0x10000) run.boxes.push_back(QRectF(box.topRight(), QSizeF(0, box.height())));
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace tp::preview
