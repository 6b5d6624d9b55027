/*
 * Holds one process-wide flag in a relaxed atomic, so it carries no ordering for other data.
 */
#include "engine/platform/Network.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<bool> gReachable{true};
}

bool Network::isReachable() {
    return gReachable.load(std::memory_order_relaxed);
}

void Network::setReachable(bool reachable) {
    gReachable.store(reachable, std::memory_order_relaxed);
}

}  // namespace engine
