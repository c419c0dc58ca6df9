// How long the window's thread may spend on one turn of its event loop
// when it does long work in slices (reading the input, inserting the
// result, pasting, cleaning up): short enough that typing, scrolling and
// painting stay smooth.
#pragma once

inline constexpr int kTimeSliceMs = 12;
