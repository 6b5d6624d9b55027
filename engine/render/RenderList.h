#pragma once
// The enabled components of one kind, in enable order, for the renderer to walk without a
// scene search. Main-thread only, like the worlds; each entry knows its own world.

#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class RenderList {
public:
    static std::vector<T*>& all() {
        static std::vector<T*> list;
        return list;
    }
    static void add(T* c) {
        std::vector<T*>& l = all();
        if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
    }
    static void remove(T* c) { std::erase(all(), c); }
};

}  // namespace engine
