#pragma once
// A system's list of the components registered with it (colliders, agents, animators, sources).
// Each item keeps its own index in the list (its slot, -1 when not listed), so adding, removing
// and the "is it listed" test cost no search. The item declares the slot and lets the list at it:
//
//     class Collider { ... int slot_ = -1; template <class, SlotOrder> friend class SlotList; };
//     class PhysicsSystem { ... SlotList<Collider> colliders_; };  // Collider may be incomplete
//
// Removal either moves the last item into the hole (SlotOrder::Any: cheapest, for lists whose
// order nothing depends on) or closes the gap (SlotOrder::Kept: the order of registration is
// kept, for lists that run in that order). A system that goes before its items calls
// detachAll, so that no item is left believing it is listed.

#include <cstddef>
#include <vector>

namespace engine {

enum class SlotOrder { Any, Kept };

template <class T, SlotOrder Order = SlotOrder::Any>
class SlotList {
public:
    // False when the item is already listed.
    bool add(T& item) {
        if (item.slot_ >= 0) return false;
        item.slot_ = static_cast<int>(items_.size());
        items_.push_back(&item);
        return true;
    }

    // False when the item is not in this list.
    bool remove(T& item) {
        const int slot = item.slot_;
        if (!contains(item)) return false;
        const auto at = static_cast<std::size_t>(slot);
        if constexpr (Order == SlotOrder::Any) {
            T* last = items_.back();
            items_[at] = last;
            last->slot_ = slot;
            items_.pop_back();
        } else {
            items_.erase(items_.begin() + slot);
            for (std::size_t i = at; i < items_.size(); ++i) items_[i]->slot_ = static_cast<int>(i);
        }
        item.slot_ = -1;
        return true;
    }

    bool contains(const T& item) const {
        const int slot = item.slot_;
        return slot >= 0 && static_cast<std::size_t>(slot) < items_.size() &&
               items_[static_cast<std::size_t>(slot)] == &item;
    }

    // Every item forgets its slot and the list is emptied.
    void detachAll() {
        for (T* item : items_) item->slot_ = -1;
        items_.clear();
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace engine
