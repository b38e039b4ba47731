// RightmostCursor: finds the rightmost active point of an X order (ties by
// file index) while points only ever go from active to absorbed.
//
// The rightmost active point lies in the group of equal X [begin, end), at
// or after `cursor`, and every rank after it is absorbed; since nothing comes
// back, the cursor only moves backward through the groups and forward inside
// one, so every search together costs linear time in the ranks. The tracer
// keeps one over its flags, the parallel sweep's replay one over the points
// its replayed gathers absorbed.
#pragma once

#include <cstdint>

namespace orvidan {

class RightmostCursor {
 public:
  // Starts at the end of ranks [0, ordered); xOfRank(rank) gives a rank's X.
  template <class XOfRank>
  void reset(std::int64_t ordered, const XOfRank& xOfRank) {
    end_ = ordered;
    begin_ = groupBegin(end_, xOfRank);
    cursor_ = begin_;
  }

  // The rank of the rightmost active point, the lowest-ranked of its X.
  // REQUIRES: some rank before the cursor's group end is active.
  template <class XOfRank, class ActiveRank>
  std::int64_t find(const XOfRank& xOfRank, const ActiveRank& active) {
    for (;;) {
      while (cursor_ < end_ && !active(cursor_)) ++cursor_;
      if (cursor_ < end_) return cursor_;
      end_ = begin_;
      begin_ = groupBegin(end_, xOfRank);
      cursor_ = begin_;
    }
  }

 private:
  template <class XOfRank>
  static std::int64_t groupBegin(std::int64_t end, const XOfRank& xOfRank) {
    if (end == 0) return 0;
    const double x = xOfRank(end - 1);
    std::int64_t begin = end - 1;
    while (begin > 0 && xOfRank(begin - 1) == x) --begin;
    return begin;
  }

  std::int64_t begin_ = 0;
  std::int64_t end_ = 0;
  std::int64_t cursor_ = 0;
};

}  // namespace orvidan
