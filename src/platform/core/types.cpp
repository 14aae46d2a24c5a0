#include "platform/core/types.h"

namespace eng {

namespace {

// Constant-initialised: no guard on the drawing path's reads.
LogicalScreen theScreen;

}  // namespace

const LogicalScreen& logicalScreen() { return theScreen; }
void setLogicalScreen(LogicalScreen s) { theScreen = s; }

}  // namespace eng
