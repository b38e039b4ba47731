// The scale a LAS result of a command gets when the user chose none
// (analysis/las_scale.h), set on its TableTarget; a target of any other
// format is left as it is. The caller owns the table and the target.
#pragma once

#include "point_stream.h"
#include "table_target.h"

namespace orvidan::num {

// Sets the scale of the target `path`, opened as `target`, for `table`;
// false after reporting that memory failed.
bool chooseTargetScale(const char* path, const PointTable& table, TableTarget& target);

}  // namespace orvidan::num
