#include <utility>

#include "session/session_p.h"

namespace tp {

Session& TheSession() {
    static Session session;
    return session;
}

void ResetForTests() {
    Session ended;
    std::swap(TheSession(), ended);
}

}  // namespace tp
