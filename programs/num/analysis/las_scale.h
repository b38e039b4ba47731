// The scale a LAS result of orvidan-num gets when the user chose none: from
// the unit of the field's coordinate system (degrees: 1e-7; metres, feet or
// no system: 0.001), then a power of ten finer as long as the rounding, half
// the scale, exceeds a hundredth of the median nearest-neighbour distance,
// then a power of ten coarser as long as the field's extent does not fit
// the 32-bit records around the offset the writer chooses. Heights keep
// 0.001. The caller owns the table; the function owns its scratch memory.
#pragma once

#include "point_stream.h"

namespace orvidan::num {

inline constexpr double kMetreScale = 0.001;
inline constexpr double kDegreeScale = 1e-7;

// The scale of X and Y for `table`. False when memory fails.
bool chooseLasScale(const PointTable& table, double& scale);

}  // namespace orvidan::num
