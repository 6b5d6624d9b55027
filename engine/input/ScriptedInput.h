#pragma once
// Input given by frame counts instead of devices: tests, scenario steps ("input tap Fire") and
// the autopilot. Each InputSystem has two independent channels of this type, scripted() and
// autopilot(), so a scenario can run alongside the bot.
//
// Timing: a request made before frame N's InputSystem::beginFrame() is in force from frame N.
//   tap(a)            a held in frame N only: pressed in N, released in N+1.
//   hold(a, k)        a held in frames N..N+k-1: pressed in N, released in N+k.
//   axis(x, v, k)     x reads v in frames N..N+k-1 and 0 (from this channel) in N+k.
// A request made during frame N (after its beginFrame) starts in frame N+1.
// A tap or hold on an action that this channel already holds extends the hold to the longer of
// the two; it does not make a second press. Two presses need a frame between them.
// A new axis request replaces the channel's previous value and count for that axis.

#include <string_view>
#include <vector>

namespace engine {

class InputSystem;

class ScriptedInput {
public:
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Each returns false, logs a warning and changes nothing when the input system has no such
    // action or axis, when `frames` is negative, or when `value` is not finite. frames 0 is a
    // no-op that still checks the name.
    bool tap(std::string_view action) { return hold(action, 1); }
    bool hold(std::string_view action, int frames);
    bool axis(std::string_view axis, float value, int frames);

    // Drops every request, including those in force (held actions read released next frame).
    void clear();
    // Whether any request is queued or still in force in the current frame.
    bool busy() const;

private:
    friend class InputSystem;
    ScriptedInput(const InputSystem& owner, const char* channelName);

    // Called by InputSystem::beginFrame(): takes this frame's values and counts down.
    void beginFrame();
    bool actionHeld(int action) const;
    // Whether the channel sets `axis` this frame, and its value.
    bool axisActive(int axis, float& value) const;

    struct AxisScript {
        float value = 0.0f;
        int frames = 0;
    };

    const InputSystem& owner_;
    const char* channelName_;
    std::vector<int> actionFrames_;        // frames still to hold, by action index
    std::vector<char> actionHeld_;         // held this frame, by action index
    std::vector<AxisScript> axisScripts_;  // by axis index
    std::vector<AxisScript> axisNow_;      // this frame (frames > 0: active), by axis index
};

}  // namespace engine
