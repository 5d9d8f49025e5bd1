#pragma once
#include <cstddef>

namespace tavlen::GraphemeTable {

// The properties of every code point, in runs: the run that starts at
// kStarts[i] (the first at 0, the rest rising) has the byte kProps[i], laid
// out as tools/graphemes.py describes.
extern const char32_t kStarts[];
extern const unsigned char kProps[];
extern const std::size_t kRuns;

}  // namespace tavlen::GraphemeTable
