#include <array>
#include <cstddef>

#include "report/report_layout_p.h"
#include "report/report_state_p.h"
#include "report_devices/report_device.h"
#include "session/session_p.h"

namespace tp {

namespace {

// GroupEnd is the last guard.
constexpr std::size_t kGuardCount = static_cast<std::size_t>(ReportGuard::GroupEnd) + 1;

struct RunningPosition {
    double x = 0;
    // A text whose width is still to be added to x. Kept between pieces, so that its buffer
    // is reused rather than allocated for every piece printed.
    bool pending = false;
    std::weak_ptr<ReportDevice> device;
    std::string text;
    std::weak_ptr<TFont> font;
};

}  // namespace

// The report engine's part of the session.
struct ReportRunState {
    std::array<bool, kGuardCount> guards{};
    RunningPosition running;
};

namespace {

ReportRunState& State() {
    return FirstUse(TheSession().reportRun);
}

std::array<bool, kGuardCount>& Guards() {
    return State().guards;
}

RunningPosition& Running() {
    return State().running;
}

}  // namespace

bool IsGuardSet(ReportGuard guard) {
    return Guards()[static_cast<std::size_t>(guard)];
}

GuardScope::GuardScope(ReportGuard guard) : guard_(guard) {
    Guards()[static_cast<std::size_t>(guard_)] = true;
}

GuardScope::~GuardScope() {
    // Clears the flag instead of restoring an earlier value, so scopes of one guard must not nest;
    // CallGuarded tests the flag first.
    Guards()[static_cast<std::size_t>(guard_)] = false;
}

double SayPosition() {
    RunningPosition& r = Running();
    if (r.pending) {
        // Cleared first so the width is added once. If the device is gone, x stays at the anchor.
        r.pending = false;
        if (const auto device = r.device.lock())
            r.x += layout::Int(device->GetTextWidth(r.text, r.font.lock()));
        r.device.reset();
        r.font.reset();
    }
    return r.x;
}

void SetSayPosition(double x) {
    RunningPosition& r = Running();
    r.x = x;
    r.pending = false;
    r.device.reset();
    r.font.reset();
}

void SetSayPositionAfter(double anchor, const std::shared_ptr<ReportDevice>& device,
                         const std::string& text, const std::shared_ptr<TFont>& font) {
    RunningPosition& r = Running();
    r.x = anchor;
    r.pending = true;
    r.device = device;
    r.text = text;
    r.font = font;
}

}  // namespace tp
