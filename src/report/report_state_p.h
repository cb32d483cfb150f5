#pragma once
// Internal to the toolkit: not part of its API.

#include <memory>
#include <string>
#include <utility>

// State the report engine shares across every report of the process: the re-entrancy guards of
// the callbacks and the running text position of TReport::Say. The engine runs on the
// user-interface thread only; these are plain flags, not locks.
namespace tp {

class ReportDevice;
class TFont;

// One guard per kind of callback. While a guard is set the callbacks it covers are skipped and
// everything else in the operation still happens, so a callback that triggers its own operation
// (a page-end callback that ends a page) does not recurse.
enum class ReportGuard {
    RecordMove,  // bChange
    PageStart,   // bStartPage
    PageEnd,     // bEndPage, bPostPage, bPostEnd
    LineStart,   // bStartLine
    LineEnd,     // bEndLine
    GroupStart,  // bStartGroup
    GroupEnd,    // bEndGroup, bPostGroup
};

bool IsGuardSet(ReportGuard guard);

// Sets the guard for its lifetime; the guard is cleared however the callback leaves.
class GuardScope {
  public:
    explicit GuardScope(ReportGuard guard);
    ~GuardScope();
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

  private:
    ReportGuard guard_;
};

// Calls `callback(args...)` when it is set and its guard is clear, with the guard set meanwhile.
template <class Callback, class... Args>
void CallGuarded(ReportGuard guard, const Callback& callback, Args&&... args) {
    if (!callback || IsGuardSet(guard)) return;
    GuardScope scope(guard);
    callback(std::forward<Args>(args)...);
}

// The x just after the text last printed by TReport::Say, shared by all reports: a line printed
// in pieces of different fonts continues where the previous piece ended. The text's width is
// measured only when something asks for the position (most pieces are placed at their own x,
// and measuring a text costs as much as printing it).
double SayPosition();
void SetSayPosition(double x);
// The position `anchor` plus the width of `text` in `font` on `device`, measured when it is
// asked for. Device and font are held weakly: the position keeps no report's objects alive.
void SetSayPositionAfter(double anchor, const std::shared_ptr<ReportDevice>& device,
                         const std::string& text, const std::shared_ptr<TFont>& font);

}  // namespace tp
