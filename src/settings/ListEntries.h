#pragma once

#include <array>

// The send list holds twenty entries, numbered 1 ... 20; arrays of them are
// indexed from 0.
inline constexpr int kListEntries = 20;

template <class T> using PerEntry = std::array<T, kListEntries>;
