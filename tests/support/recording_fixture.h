#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "device/dc.h"
#include "recording/recording_p.h"

namespace tp {

// Page files recorded in a private directory on a reference context of the given page.
class RecordingFixture : public ::testing::Test {
  protected:
    explicit RecordingFixture(const PageGeometry& page) : page_(page) {}

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        reference = CreateSurfaceDC(&referenceImage_, page_);
        ASSERT_TRUE(reference);
    }
    std::string Path(const std::string& name) const {
        return dir_.filePath(name.c_str()).toStdString();
    }
    // Records what `draw` draws as the page file `name`; its path.
    std::string Record(const std::string& name, const std::function<void(DeviceContext&)>& draw) {
        const std::string path = Path(name);
        HDC page = CreateEnhMetaFile(reference, path, "Report");
        EXPECT_TRUE(page);
        if (!page) return path;
        draw(*page);
        EXPECT_TRUE(CloseEnhMetaFile(page));
        return path;
    }
    std::shared_ptr<const RecordedPage> Load(const std::string& path) {
        std::string error;
        auto page = RecordedPage::Load(path, error);
        EXPECT_TRUE(page) << error;
        return page;
    }

  private:
    PageGeometry page_;
    QTemporaryDir dir_;
    QImage referenceImage_{1, 1, QImage::Format_RGB32};

  protected:
    HDC reference;  // draws on referenceImage_, so it goes after it
};

}  // namespace tp
