#include "preview/preview.h"

#include "printer/printer.h"

namespace tp {

// Until the window exists a preview simply ends the job.
void RPreview(std::shared_ptr<TPrinter> device) { device->End(); }

void InstallPreview() { SetPreviewHandler([](std::shared_ptr<TPrinter> d) { RPreview(d); }); }

}  // namespace tp
