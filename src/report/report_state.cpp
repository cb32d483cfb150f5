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

namespace {

struct RunningPosition {
    double x = 0;
    std::function<double()> width;  // still to be added to x
};

RunningPosition& Running() {
    static RunningPosition running;
    return running;
}

}  // namespace

double SayPosition() {
    RunningPosition& r = Running();
    if (r.width) {
        const auto width = std::move(r.width);
        r.width = nullptr;
        r.x += width();
    }
    return r.x;
}

void SetSayPosition(double x) {
    Running() = {x, nullptr};
}

void SetSayPositionAfter(double anchor, std::function<double()> width) {
    Running() = {anchor, std::move(width)};
}

}  // namespace tp
