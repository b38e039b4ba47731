// Czech words whose form follows a count: 1 bod, 2 az 4 body, 0 and 5 or more
// bodu (and so for negative counts by their size). The forms are the caller's
// string literals; nothing is allocated.
#pragma once

namespace orvidan::num {

// The three forms of a word after a count: for 1, for 2 to 4, for the rest.
struct CountForms {
  const char* one;
  const char* few;
  const char* many;
};

inline constexpr CountForms kPointWords{"bod", "body", "bodu"};
inline constexpr CountForms kByteWords{"byte", "byty", "bytu"};
inline constexpr CountForms kLayerWords{"vrstva", "vrstvy", "vrstev"};
inline constexpr CountForms kFeatureWords{"prvek", "prvky", "prvku"};

// The form of `forms` that goes with `count`.
constexpr const char* countForm(long long count, const CountForms& forms) {
  if (count == 1 || count == -1) return forms.one;
  if ((count >= 2 && count <= 4) || (count <= -2 && count >= -4)) return forms.few;
  return forms.many;
}

}  // namespace orvidan::num
