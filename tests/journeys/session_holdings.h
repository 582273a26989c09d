// What a session of the program holds between two flights, back at the launcher: the engine's
// objects, the sounds loaded, the library's tables, the device's live objects and the memory they
// take, and the process's memory. A session that does not grow holds the same objects after each
// flight of one scenario, whatever was flown between.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <ostream>

#include "library/core/vortanautil.h"
#include "platform/d3d/headless.h"
#include "platform/sound/output.h"
#include "program/scene/engine_objects.h"

namespace journey {

struct Holdings {
  struct Objects {
    size_t textures = 0;  // the engine's
    size_t materials = 0;
    size_t fonts = 0;
    size_t lights = 0;
    size_t meshes = 0;
    size_t sounds = 0;            // loaded, on any output
    size_t libraryTextures = 0;   // records of the library's table
    size_t libraryMaterials = 0;  // in use
    size_t libraryLights = 0;
    size_t deviceObjects = 0;  // the library's device: resources, surfaces, swap chains
    size_t deviceBytes = 0;
    bool operator==(const Objects&) const = default;
  };
  Objects objects;
  size_t heapBytes = 0;  // allocated from the C library's heap and not yet freed
  size_t residentBytes = 0;
};

inline void PrintTo(const Holdings::Objects& held, std::ostream* out) {
  *out << "engine: " << held.textures << " textures, " << held.materials << " materials, "
       << held.fonts << " fonts, " << held.lights << " lights, " << held.meshes << " meshes; "
       << held.sounds << " sounds; library: " << held.libraryTextures << " textures, "
       << held.libraryMaterials << " materials, " << held.libraryLights
       << " lights; device: " << held.deviceObjects << " objects of " << held.deviceBytes
       << " bytes";
}

inline Holdings HoldingsNow() {
  Holdings held;
  Holdings::Objects& objects = held.objects;
  objects.textures = Engine->Textures().Size();
  objects.materials = Engine->Materials().Size();
  objects.fonts = Engine->Fonts().Size();
  objects.lights = Engine->Lights().size();
  objects.meshes = Scene->MeshCount();
  objects.sounds = sound::Voice::Live();
  objects.libraryTextures = static_cast<size_t>(TextureFactory_GetCount());
  objects.libraryMaterials = static_cast<size_t>(MaterialFactory_GetUsedCount());
  objects.libraryLights = static_cast<size_t>(LightFactory_GetLightCount());
  d3d::IDirect3DDevice8* device = nullptr;
  Internal_GetDevice(&device);
  if (const d3d::HeadlessControl* control = d3d::Headless(device)) {
    objects.deviceObjects = control->LiveObjectCount();
    objects.deviceBytes = control->LiveObjectBytes();
  }
  const struct mallinfo2 heap = mallinfo2();
  held.heapBytes = heap.uordblks + heap.hblkhd;
  size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  held.residentBytes = resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return held;
}

}  // namespace journey
