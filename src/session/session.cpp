#include "session/session.h"

namespace tp {

void ResetForTests() {}

}  // namespace tp
