#pragma once
// Whether the device can reach the internet. There is no probing: the flag is a setting,
// reachable unless the app starts with --offline or a scenario switches it.

namespace engine {

class Network {
public:
    static bool isReachable();
    static void setReachable(bool reachable);  // any thread
};

}  // namespace engine
