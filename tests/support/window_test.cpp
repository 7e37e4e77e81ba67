#include "tests/support/window_test.h"

namespace testenv {

void afterApplication() {
  afterCoreApplication();
  vel::seam::setScripted(true);
  addResetStep([] { vel::seam::reset(); });
}

}  // namespace testenv
