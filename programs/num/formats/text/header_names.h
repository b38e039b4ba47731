// The header names that stand for X, Y and Z, the common spellings of
// surveyors' and GIS tables. Pure functions over the caller's characters.
#pragma once

#include <string_view>

namespace orvidan::num {

enum class Axis { none, x, y, z };

// The axis that a header name spells, case-insensitively, ignoring blanks
// around it and a unit in brackets after it ("X [m]", "Easting (m)"):
//   X: x, e, east, easting, lon, lng, long, longitude
//   Y: y, n, north, northing, lat, latitude
//   Z: z, h, height, elevation, elev, alt, altitude
Axis axisOfName(std::string_view name);

// True when the two names are equal ignoring the letter case of ASCII.
bool sameName(std::string_view a, std::string_view b);

}  // namespace orvidan::num
