/*
 * Supplies one shared do-nothing pump, constructed on the first Instance call.
 */
#include "settings/pump.h"

namespace kestrel {

TNullPump& TNullPump::Instance() {
  static TNullPump pump;
  return pump;
}

}  // namespace kestrel
