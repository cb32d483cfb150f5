// The composer: output commands and texts wrapped to a span, in any order. Every wrapped text
// is taken off line by line until nothing is left, each line shorter than the span allows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "core/text.h"
#include "fuzz_check.h"
#include "kit/kit.h"
#include "tagtext/composer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    tp::SetInteractive(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    ResetComposer();
    FuzzedDataProvider in(data, size);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: {
                const std::string command = in.ConsumeRandomLengthString(64);
                ToText(command, in.ConsumeRandomLengthString(32));
                break;
            }
            case 1: {
                const std::string text = in.ConsumeRandomLengthString(256);
                const int left = in.ConsumeIntegralInRange<int>(-4, 80);
                const int right = in.ConsumeIntegralInRange<int>(-4, 120);
                const std::size_t span = static_cast<std::size_t>(std::max(right - left + 2, 1));
                long rest = 0;
                std::string line = MemWrap(text, left, right, &rest);
                // Each call takes at least one character off what is left.
                for (long before = rest; rest > 0; before = rest) {
                    FUZZ_CHECK(CharCount(line) <= span);
                    line = MemWrap("", left, right, &rest);
                    FUZZ_CHECK(rest < before);
                }
                FUZZ_CHECK(CharCount(line) <= span);
                break;
            }
            case 2:
                GetText2();
                break;
            default:
                GetText();
                break;
        }
    }
    GetText();
    ClearMessageLog();
    return 0;
}
