#pragma once
// Internal to engine/input: per-name slots indexed by the input system's action or axis index.

#include <cstddef>
#include <vector>

namespace engine::input_detail {

// The slot for `index`, growing the vector as names are declared after the channel was made.
template <typename T>
T& slot(std::vector<T>& v, int index) {
    const auto i = static_cast<std::size_t>(index);
    if (v.size() <= i) v.resize(i + 1);
    return v[i];
}

}  // namespace engine::input_detail
