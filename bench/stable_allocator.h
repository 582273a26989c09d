// The software rasteriser allocates and frees large blocks on every draw; with the C library's
// default thresholds those go back to the system and fault in again, which costs up to ten times
// what the drawing does and hides the drawing's own cost. This keeps them with the process, as
// the OpenGL device does once it is created: a peer drawn before that keeps them alike.
#pragma once

#include "platform/d3d/gl.h"

namespace bench {

inline void StableAllocator() { d3d::KeepFreedMemory(); }

}  // namespace bench
