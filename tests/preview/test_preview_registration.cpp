// The preview is reached by registration: while a PreviewRegistration lives, a job's Preview()
// shows its pages in the preview window; when it ends, the handler before it is back. A program
// whose registration is missing hears of it, with what to create.
#include "errors/error_record.h"
#include "preview_fixture.h"

namespace tp::test {
namespace {

using Registration = PreviewFixture;

TEST_F(Registration, WithoutOneAPreviewSaysWhatTheProgramMustCreate) {
    auto device = RecordJob(1);
    try {
        device->Preview();
        FAIL() << "pages nobody will see went unnoticed";
    } catch (const ErrorRecord& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("tp::TrapApplication"), std::string::npos) << said;
        EXPECT_NE(said.find("tp::PreviewRegistration"), std::string::npos) << said;
    }
    EXPECT_EQ(CurrentPreview(), nullptr);
}

TEST_F(Registration, ShowsThePreviewWhileItLivesAndPutsBackTheHandlerBefore) {
    int before = 0;
    SetPreviewHandler([&before](std::shared_ptr<TPrinter> device) {
        ++before;
        device->End();
    });
    {
        const PreviewRegistration registration;
        auto device = RecordJob(2);
        device->Preview();
        ASSERT_NE(CurrentPreview(), nullptr);
        EXPECT_EQ(CurrentPreview()->Cargo(), device);
        EXPECT_EQ(before, 0);
        CloseAnyPreview();
    }
    RecordJob(1)->Preview();
    EXPECT_EQ(before, 1) << "the handler registered before is not back";
    EXPECT_EQ(CurrentPreview(), nullptr);
}

TEST_F(Registration, NestedRegistrationsEndInTurn) {
    {
        const PreviewRegistration outer;
        { const PreviewRegistration inner; }
        RecordJob(1)->Preview();
        EXPECT_NE(CurrentPreview(), nullptr) << "the outer registration no longer holds";
        CloseAnyPreview();
    }
    EXPECT_FALSE(GetPreviewHandler());
    EXPECT_THROW(RecordJob(1)->Preview(), ErrorRecord);
}

}  // namespace
}  // namespace tp::test
