/*
 * Gives a LAS target a scale computed from the table's own points; other formats succeed at once,
 * so callers needn't test the format first.
 */
#include "target_scale.h"

#include "format_table.h"
#include "las_scale.h"
#include "messages.h"

namespace orvidan::num {

bool chooseTargetScale(const char* path, const PointTable& table, TableTarget& target) {
  if (targetFormat(path).id != FormatId::las) return true;
  double scale = 0;
  if (!chooseLasScale(table, scale)) {
    reportError("nedostatek pameti pro volbu meritka LAS");
    return false;
  }
  target.setLasScale(scale);
  return true;
}

}  // namespace orvidan::num
