// Which columns of a text hold X and Y: the user's choice (--x, --y) or,
// without one, the header's common spellings or, without a header, columns 1
// and 2; and whether the other columns are kept. Plain values.
#pragma once

#include "column_choice.h"

namespace orvidan::num {

struct TextColumns {
  ColumnChoice x;
  ColumnChoice y;
  // True to pass the other columns to the consumer as attributes ("z" first
  // where there is a height column); false to read only X and Y.
  bool keepAttributes = false;
};

}  // namespace orvidan::num
