// Every program-wide state variable of the state headers, as text: the whole state of the program
// at one moment, to be compared with the state of another run at the same moment of its flight.
// The list of variables is written at build time from the headers (state_variables.inc), so a new
// variable is compared from the day it is declared.
#pragma once

#include <cstddef>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "program/cockpit/cockpit_state.h"
#include "program/flight/flight_loop_state.h"
#include "program/flight/flight_state.h"
#include "program/input/input_state.h"
#include "program/missions/missions_state.h"
#include "program/scene/scene_state.h"
#include "program/startup/startup_state.h"

namespace journey {

// Stands for any field when an aggregate's fields are counted.
struct AnyField {
  template <typename U>
  operator U() const;
};

// The fields of an aggregate: the most initialisers it takes.
template <typename T, typename... Fields>
constexpr size_t FieldCount() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; })
    return FieldCount<T, Fields..., AnyField>();
  else
    return sizeof...(Fields);
}

template <typename T>
void Describe(std::ostream& out, const T& value);

// A record's fields one by one: its padding bytes hold whatever the last copy left there.
template <typename T>
bool DescribeFields(std::ostream& out, const T& value) {
  const auto each = [&out](const auto&... field) {
    out << '{';
    ((Describe(out, field), out << ", "), ...);
    out << '}';
  };
  constexpr size_t count = FieldCount<T>();
  if constexpr (count == 1) {
    const auto& [a] = value;
    each(a);
  } else if constexpr (count == 2) {
    const auto& [a, b] = value;
    each(a, b);
  } else if constexpr (count == 3) {
    const auto& [a, b, c] = value;
    each(a, b, c);
  } else if constexpr (count == 4) {
    const auto& [a, b, c, d] = value;
    each(a, b, c, d);
  } else {
    return false;
  }
  return true;
}

template <typename T>
void Describe(std::ostream& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out << (value ? "true" : "false");
  } else if constexpr (std::is_arithmetic_v<T>) {
    out << std::setprecision(9) << +value;
  } else if constexpr (std::is_enum_v<T>) {
    out << static_cast<long long>(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out << '"' << value << '"';
  } else if constexpr (requires { value.first, value.second; }) {
    Describe(out, value.first);
    out << ": ";
    Describe(out, value.second);
  } else if constexpr (requires { std::begin(value), std::end(value); }) {
    out << '[';
    for (const auto& element : value) {
      Describe(out, element);
      out << ", ";
    }
    out << ']';
  } else if constexpr (std::is_pointer_v<T> || requires { static_cast<bool>(value); }) {
    // Objects (engine meshes, sound buffers, handlers) are told apart only by being there.
    out << (value ? "object" : "none");
  } else if constexpr (std::is_aggregate_v<T>) {
    if (!DescribeFields(out, value)) out << "(not compared)";
  } else if constexpr (std::is_trivially_copyable_v<T>) {
    // A record of plain values: its bytes.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out << std::hex;
    for (unsigned char byte : bytes) out << static_cast<int>(byte) << '.';
    out << std::dec;
  } else {
    out << "(not compared)";
  }
}

// Each variable's name and its value as text.
inline std::map<std::string, std::string> StateNow() {
  std::map<std::string, std::string> state;
#define STATE_VARIABLE(name)   \
  {                            \
    std::ostringstream text;   \
    Describe(text, name);      \
    state[#name] = text.str(); \
  }
#include "state_variables.inc"
#undef STATE_VARIABLE
  return state;
}

}  // namespace journey
