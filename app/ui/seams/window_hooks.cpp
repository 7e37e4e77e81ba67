/*
 * Keeps the one table of window hooks the whole program shares.
 */
#include "app/ui/seams/window_hooks.h"

namespace vel::hooks {

WindowHooks& windowHooks() {
  static WindowHooks hooks;
  return hooks;
}

}  // namespace vel::hooks
