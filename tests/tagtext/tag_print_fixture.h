#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibration/host.h"
#include "calibration/private_env.h"
#include "kit/kit.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"
#include "tagtext/surface_device.h"
#include "tagtext/tag_print.h"

namespace tp::testing {

// A private environment whose settings file MyApp.ini (the demonstration's settings name) lies
// in the current directory, and a recording device of 300 pixels per inch on legal paper with
// quarter-inch margins, tall enough that the report never breaks a 60-line page by itself.
class TagPrintTest : public ::testing::Test {
  protected:
    void SetUp() override { Settings("MultPoint=1\r\nLpt1=F\r\n"); }

    // Replaces the [MyApp] section of the settings file.
    void Settings(const std::string& keys) {
        PrivateEnv::WriteText(env.WorkDir() + "/MyApp.ini", "[MyApp]\r\n" + keys);
    }

    static PageGeometry Legal300() {
        PageGeometry g = LetterPage(300, 0.25);
        g.paperHeightMm = 355.6;
        return g;
    }

    // Prints `text` on a new recording device and returns it.
    std::shared_ptr<SurfaceDevice> Print(const std::string& text, bool keepPrinter = false,
                                         double leftMargin = 0,
                                         std::vector<std::string> spool = {}) {
        auto device = std::make_shared<SurfaceDevice>(Legal300());
        job = TTagPrint::New("", text, DemoFontTable(), std::move(spool), false, leftMargin);
        job->oOutput = device;
        activated = job->Activate(keepPrinter);
        return device;
    }

    static bool Logged(MessageKind kind, const std::string& text) {
        for (const auto& m : MessageLog())
            if (m.kind == kind && m.text == text) return true;
        return false;
    }

    PrivateEnv env;
    std::shared_ptr<TTagPrint> job;
    bool activated = false;
};

}  // namespace tp::testing
