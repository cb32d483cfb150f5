#include "report/report_state.h"

#include <array>
#include <cstddef>

namespace tp {

namespace {

std::array<bool, 7>& Guards() {
    static std::array<bool, 7> guards{};
    return guards;
}

}  // namespace

bool IsGuardSet(ReportGuard guard) {
    return Guards()[static_cast<std::size_t>(guard)];
}

GuardScope::GuardScope(ReportGuard guard) : guard_(guard) {
    Guards()[static_cast<std::size_t>(guard_)] = true;
}

GuardScope::~GuardScope() {
    Guards()[static_cast<std::size_t>(guard_)] = false;
}

double& SayPosition() {
    static double position = 0;
    return position;
}

}  // namespace tp
