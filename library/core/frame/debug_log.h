// The library's one diagnostic channel: time-stamped lines to the log file and/or the debugger
// output (standard error here), and the crash handler that writes one line when the process
// receives a fatal signal. The exports are declared in library/core/vortanautil.h.
//
// A line reads "MM-DD-YYYY HH:MM:SS | message\n" in local time. The file is opened for appending
// and closed again for every line, so the log survives a crash up to its last line. The crash
// line is written through a descriptor held open for it, with async-signal-safe calls only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

inline constexpr size_t kLogTextSize =
    512;  // bytes of a message and of a line, terminator included

struct LogStateRecord {
  int fileFlag = 1;
  int debuggerFlag = 0;
  int openFlag = 0;
  char path[kLogTextSize] = {};
  // For the crash handler, which may call nothing that locks or allocates: the log file opened for
  // appending while the log is open (else -1), and local time's offset from UTC when it opened.
  int crashDescriptor = -1;
  long utcOffset = 0;  // seconds
};

extern LogStateRecord LogState;

inline constexpr const char* kDefaultLogPath = "c:\\vortana_debug.txt";

// The function that called, for a refusal's log line: lookups take `CallSite::Here()` as a
// defaulted argument, which names their caller. std::source_location would do as much, but
// libstdc++'s needs a builtin that clang 14, the fuzz build's compiler, lacks.
struct CallSite {
  const char* function;
  static constexpr CallSite Here(const char* function = __builtin_FUNCTION()) { return {function}; }
};

// Logs a refusal as "<manager> : <export> : <what>", the export being the function whose call of a
// lookup refused; lookups take `where` as a defaulted argument, so their callers name themselves.
void LogRefusal(const char* manager, CallSite where, const std::string& what);
// An export's refusal, logged in its name, and the result it returns: `return Refused(...)`.
inline int32_t Refused(const char* manager, const std::string& what, int32_t result = 0,
                       CallSite where = CallSite::Here()) {
  LogRefusal(manager, where, what);
  return result;
}
// True when no pointer of the list is null; otherwise logs "<manager> : <export> : a pointer is
// missing (null)" in the name of the calling export.
inline bool PointersGiven(const char* manager, std::initializer_list<const void*> pointers,
                          CallSite where = CallSite::Here()) {
  for (const void* pointer : pointers) {
    if (pointer == nullptr) {
      LogRefusal(manager, where, "a pointer is missing (null)");
      return false;
    }
  }
  return true;
}
