// The library's version, as GetDllVersion reports it and the log's first lines name it.
#pragma once

#include <cstdint>

inline constexpr int32_t kDllVersion = 6;
inline constexpr int32_t kDllRevision = 100;
