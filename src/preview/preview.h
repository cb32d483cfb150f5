#pragma once

#include <memory>

namespace tp {

class TPrinter;

// Shows a recorded job in the preview window (RPreview). The window owns the device from then on
// and ends it when it closes, which removes the page files.
void RPreview(std::shared_ptr<TPrinter> device);

// Makes TPrinter::Preview open the preview window. Programs that show previews call it once.
void InstallPreview();

}  // namespace tp
