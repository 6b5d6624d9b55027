/*
 * Builds one scene as a JSON tree from a Level. buildScene walks the missions, gets each one's
 * place on a grid from offsetOf, and has arena and missionObject write the colliders, enemies,
 * waves and pickups there; the HUD and the controllers are added once for the whole scene. Parts
 * are linked by name, not by pointer: refTo gets ids put together from indexes, such as m0, s0 or
 * m0w1, so the function that writes an id and the one that refers to it must build the same
 * string. The order of the scene's top-level objects matters as well.
 */
#include "tools/scene-builder/SceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace scene_builder {

namespace {

// These paths are only written into the scene. Nothing here opens the prefabs, so the paths into
// them that are used further down, such as Model/Head or rig/FPS Player, are not checked when the
// scene is built.
constexpr const char* kSoldierPrefab = "prefabs/kit/Soldier.prefab.json";
constexpr const char* kNpcPrefab = "prefabs/kit/NPC.prefab.json";
constexpr const char* kRigPrefab = "prefabs/kit/PlayerRig.prefab.json";
constexpr const char* kTouchPrefab = "prefabs/kit/TouchControls.prefab.json";
// UI objects go on layer 5, pickups on 12 and cover boxes on 13, while floors and outer walls stay
// on layer 0.
constexpr int kUiLayer = 5;
constexpr int kTriggerLayer = 12;
constexpr int kObstacleLayer = 13;
// Walls stand outside the floor by this much, so the space between them stays exactly the
// mission's width by depth.
constexpr double kWallThickness = 1.0;

// An empty id leaves the key out. Such an object can still be referred to by its name below an
// ancestor that has an id, as soldier() does with "/Remains".
Json object(const std::string& id, const std::string& name) {
    Json o = Json::object();
    if (!id.empty()) o.set("id", id);
    o.set("name", name);
    return o;
}

// Empty fields are left out of the output. The test compares the dumped text, final newline
// included, so it depends on how Json prints an empty object: a change of that format would bring
// empty fields blocks into the scene.
Json component(const std::string& type, Json fields = Json::object()) {
    Json c = Json::object();
    c.set("type", type);
    if (fields.isObject() && fields.dump() != "{}\n") c.set("fields", std::move(fields));
    return c;
}

// The operation travels as a plain string and is looked up on the GameStat component of the object
// with id "scripts", so a new button needs an operation of that name there.
Json binding(const std::string& operation) {
    Json b = Json::object();
    b.set("target", refTo("scripts"));
    b.set("component", "GameStat");
    b.set("operation", operation);
    return b;
}

// The position is the middle of the box and the sizes are full lengths, not halves. The floor, for
// example, has its middle at y -0.5 and a height of 1, which puts its top at y 0.
Json box(const std::string& name, int layer, double x, double y, double z, double sx, double sy, double sz) {
    Json o = object("", name);
    o.set("layer", layer);
    o.set("position", vec({x, y, z}));
    Json f = Json::object();
    f.set("size", vec({sx, sy, sz}));
    o.set("components", Json::Array{component("BoxCollider", std::move(f))});
    return o;
}

// ---- what the arenas look like: render meshes beside the colliders

// A child that draws `model` stretched over a collider box of `size` (the box's own centre).
Json meshChild(const std::string& model, double sx, double sy, double sz, double uvScale = 0.0,
               const std::string& color = "") {
    // The box's full size becomes the scale, so a model has to measure one unit along each side to
    // cover its collider exactly. No position is written, which keeps the mesh on the middle of
    // the parent box.
    Json o = object("", "Mesh");
    o.set("scale", vec({sx, sy, sz}));
    Json f = Json::object();
    f.set("mesh", "models/" + model + ".glb");
    // An empty colour or a uvScale of 0 means "not given": the field is left out and the choice
    // stays with the renderer.
    if (!color.empty()) f.set("color", color);
    if (uvScale > 0.0) f.set("uvScale", uvScale);
    o.set("components", Json::Array{component("MeshRenderer", std::move(f))});
    return o;
}

// Gives a collider box of `box()` its look.
Json withMesh(Json box, Json mesh) {
    // box() writes no children, so the mesh becomes the only one. Being a child, it follows the
    // collider when that is moved.
    box.set("children", Json::Array{std::move(mesh)});
    return box;
}

// Cover by its shape: crates where it is about as wide as deep, sandbags or a concrete
// barrier for low long runs, a block wall for tall long ones.
Json coverMesh(const Cover& c, int index) {
    // Only the longer ground side decides on a crate; height plays no part. A box 2 wide, 0.5 deep
    // and 3 high still becomes a crate, while one 4 wide and 1 deep goes on to the height test.
    const double longest = std::max(c.width, c.depth);
    if (longest <= 2.2) return meshChild("crate", c.width, c.height, c.depth);
    // Odd indexes give a barrier and even ones sandbags, so neighbouring runs differ. The index is
    // the cover's number in the mission, so putting a new cover in the middle of the list swaps
    // the look of the low runs after it.
    if (c.height <= 1.3) return meshChild(index % 2 ? "barrier" : "sandbags", c.width, c.height, c.depth);
    return meshChild("wall", c.width, c.height, c.depth, 0.5);
}

// A pickup's model turns and glows in its own colour.
Json pickupMesh(const std::string& kind) {
    const std::string model = kind == "ScarL" ? "gun_scarl" : "pickup_" + std::string(kind == "MedKit" ? "medkit" : kind == "Coin" ? "coin" : "ammo");
    const std::string glow = kind == "Coin" ? "#FFC84AFF" : kind == "MedKit" ? "#FF6A5CFF" : "#FFE08AFF";
    Json o = object("", "Model");
    // pickup() places its object 1 above the given height, and this offset brings the model back
    // down: 1 - 0.95 leaves it 0.05 above that height, and the gun, with -0.55, floats at 0.45.
    o.set("position", vec({0, kind == "ScarL" ? -0.55 : -0.95, 0}));
    if (kind == "ScarL") o.set("scale", vec({1.2, 1.2, 1.2}));
    Json f = Json::object();
    f.set("mesh", "models/" + model + ".glb");
    f.set("spinSpeed", 90);
    f.set("glow", 0.25);
    f.set("color", glow);
    o.set("components", Json::Array{component("MeshRenderer", std::move(f))});
    return o;
}

// The sun (with its shadow) and the sky, ambient light and fog of the level.
Json lighting() {
    Json sun = object("", "Sun");
    sun.set("rotation", vec({45, 140, 0}));  // from ahead and to the right: shadows fall towards the spawn
    Json l = Json::object();
    l.set("type", "Directional");
    l.set("color", "#FFF1DCFF");
    l.set("intensity", 2.4);
    l.set("shadows", true);
    // Sky, ambient light and fog are a second component on the sun object, so they need no scene
    // object of their own.
    Json r = Json::object();
    r.set("skyColor", "#3F6FB8FF");
    r.set("horizonColor", "#C9D3DCFF");
    r.set("groundColor", "#5A4E3CFF");
    r.set("ambientIntensity", 0.55);
    r.set("fogColor", "#B8C3CCFF");
    r.set("fogDensity", 0.006);
    r.set("exposure", 1.0);
    sun.set("components", Json::Array{component("Light", std::move(l)), component("RenderSettings", std::move(r))});
    return sun;
}

// ---- UI

struct Place {
    // Anchors are fractions of the parent, from 0,0 at the bottom left to 1,1 at the top right.
    // Where the two anchors are equal, w and h are the size itself; where they lie apart, w and h
    // are added to the span between them. {0, 1, 1, 1, 0, -4, 0, 8} is thus a strip as wide as the
    // parent and 8 high along its top edge.
    double ax0 = 0.5, ay0 = 0.5, ax1 = 0.5, ay1 = 0.5;  // anchors
    // Braced lists fill these members by position: four anchors, then x, y, w, h. A new member put
    // in between would shift the numbers in the lists below without an error.
    double x = 0.0, y = 0.0, w = 100.0, h = 40.0;       // anchored position, size
};

Place centre(double x, double y, double w, double h) { return {0.5, 0.5, 0.5, 0.5, x, y, w, h}; }
// The two closing zeros are needed: the defaults of 100 and 40 would be added to the parent's size
// and make the element stick out over its edges.
Place stretch() { return {0, 0, 1, 1, 0, 0, 0, 0}; }

Json rect(const Place& p) {
    Json f = Json::object();
    f.set("anchorMin", vec({p.ax0, p.ay0}));
    f.set("anchorMax", vec({p.ax1, p.ay1}));
    f.set("anchoredPosition", vec({p.x, p.y}));
    f.set("sizeDelta", vec({p.w, p.h}));
    return component("Rect", std::move(f));
}

// Builds UI elements as plain JSON and keeps no state. The other methods end in withComponents,
// which is what gives an element its layer and its Rect.
class Ui {
public:
    static Json text(const std::string& id, const std::string& name, const std::string& text, int size,
                     const Place& p, const std::string& align = "MiddleCenter", const std::string& colour = "#FFFFFFFF") {
        Json f = Json::object();
        f.set("text", text);
        f.set("fontSize", size);
        f.set("color", colour);
        f.set("alignment", align);
        return withComponents(id, name, p, {component("Text", std::move(f))});
    }

    static Json image(const std::string& id, const std::string& name, const Place& p, const std::string& colour,
                      bool raycast = false, bool active = true) {
        Json f = Json::object();
        f.set("color", colour);
        // The field is written only to turn touches off. That is the default here, because bars,
        // markers and other overlays would otherwise catch touches meant for the controls beneath
        // them.
        if (!raycast) f.set("raycastTarget", false);
        return withComponents(id, name, p, {component("Image", std::move(f))}, active);
    }

    // A panel: a dimmed, touch-catching background holding its children.
    static Json panel(const std::string& id, const std::string& name, const std::string& colour, Json::Array children) {
        // Unlike image(), no raycastTarget is written, and that is what lets the background catch
        // touches. It covers the whole parent, so buttons behind an open panel cannot be pressed
        // through it.
        Json f = Json::object();
        f.set("color", colour);
        // Panels start inactive. Each one needs an id that scripts() hands to GameStat, or nothing
        // would have a reference to open it with.
        Json o = withComponents(id, name, stretch(), {component("Image", std::move(f))}, false);
        o.set("children", Json(std::move(children)));
        return o;
    }

    static Json button(const std::string& id, const std::string& name, const std::string& label,
                       const std::string& operation, const Place& p, const std::string& labelId = "",
                       Json::Array extraChildren = {}) {
        Json img = Json::object();
        img.set("color", "#2B3A48E6");
        Json b = Json::object();
        b.set("onClick", Json::Array{binding(operation)});
        Json o = withComponents(id, name, p, {component("Image", std::move(img)), component("Button", std::move(b))});
        // The label fills the button and comes first, with extra children such as the auto fire
        // tick after it. labelId is given only when the label has to be found later: GameStat gets
        // "musicText" that way to change the wording.
        Json::Array children{text(labelId, "Label", label, 24, stretch())};
        for (Json& c : extraChildren) children.push_back(std::move(c));
        o.set("children", Json(std::move(children)));
        return o;
    }

    // Puts the Rect first and then moves the caller's components in behind it, so callers must not
    // pass a Rect of their own.
    static Json withComponents(const std::string& id, const std::string& name, const Place& p, Json::Array extra,
                               bool active = true) {
        Json o = object(id, name);
        o.set("layer", kUiLayer);
        // Written only when false; an object without the key counts as active.
        if (!active) o.set("active", false);
        Json::Array list{rect(p)};
        for (Json& c : extra) list.push_back(std::move(c));
        o.set("components", Json(std::move(list)));
        return o;
    }
};

// ---- the parts of the scene

Json templates() {
    // playOnAwake works together with the inactive parent: the template itself stays silent, while
    // a live copy plays at once. OneShotSound with its timeout of 5 goes along with each copy.
    auto sound = [](const std::string& id, const std::string& name, const std::string& clip) {
        Json o = object(id, name);
        Json src = Json::object();
        src.set("clip", clip);
        src.set("volume", 1.0);
        src.set("spatialBlend", 0);
        src.set("playOnAwake", true);
        Json shot = Json::object();
        shot.set("timeout", 5);
        o.set("components", Json::Array{component("AudioSource", std::move(src)), component("OneShotSound", std::move(shot))});
        return o;
    };
    // A reward copy grants once when it starts and then removes itself.
    auto reward = [](const std::string& id, const std::string& name, const std::string& rewardName) {
        Json o = object(id, name);
        Json r = Json::object();
        // The reward is told apart only by this string; the id of the object is what soldier() and
        // pickup() refer to. A new kind needs an entry in the list below as well as a reference
        // from the place that grants it.
        r.set("RewardName", rewardName);
        Json d = Json::object();
        d.set("Time", 1);
        o.set("components", Json::Array{component("AddReward", std::move(r)), component("DestroyAfterSomeTime", std::move(d))});
        return o;
    };
    Json t = object("templates", "Templates");
    // Keeps the templates from running themselves. Without it the sounds would play and the
    // rewards would be granted as soon as the scene starts.
    t.set("active", false);
    t.set("children", Json::Array{
                          sound("clickSound", "ClickSound", "audio/ui_click.wav"),
                          sound("completeSound", "CompleteSound", "audio/mission_complete.wav"),
                          sound("failSound", "FailSound", "audio/mission_failed.wav"),
                          reward("ammoReward", "AmmoReward", "Ammo"),
                          reward("coinReward", "CoinReward", "Coin"),
                          reward("medKitReward", "MedKitReward", "MedKit"),
                          reward("headshotReward", "HeadshotReward", "Headshot"),
                      });
    return t;
}

struct Offset {
    double x = 0.0;
    double z = 0.0;
};

// Fills the grid row by row. With 3 columns and a spacing of 100, mission 4 gets column 1 and row
// 1, so x 100 and z 100. columns must be at least 1, since it is the divisor, and the spacing must
// exceed the largest arena plus its two walls, or neighbours would overlap.
Offset offsetOf(const Level& level, std::size_t i) {
    const auto col = static_cast<double>(i % static_cast<std::size_t>(level.columns));
    const auto row = static_cast<double>(i / static_cast<std::size_t>(level.columns));
    return {col * level.spacing, row * level.spacing};
}

// Arenas are built apart from the missions, in a branch that stays active, so floors and walls are
// there even while a mission's own object is off. Positions inside are relative to the arena's
// middle.
Json arena(const Mission& m, std::size_t i, Offset at) {
    Json a = object("", "Arena" + std::to_string(i));
    a.set("position", vec({at.x, 0, at.z}));
    // For a mission 40 wide and 30 deep, hw is 20 and hd is 15. The north wall's middle then lies
    // at z 15.5 and the wall fills z 15 to 16, with its inner face flush with the edge of the
    // floor.
    const double hw = m.width / 2.0, hd = m.depth / 2.0, h = m.wallHeight;
    // North and south walls are longer by both thicknesses, 42 for a width of 40, so they close
    // the corners that the east and west walls, only as long as the depth, leave open.
    const double ww = m.width + 2 * kWallThickness;
    Json::Array parts{
        withMesh(box("Floor", 0, 0, -0.5, 0, m.width, 1, m.depth), meshChild("floor", m.width, 1, m.depth, 0.25)),
        withMesh(box("Wall North", 0, 0, h / 2, hd + kWallThickness / 2, ww, h, kWallThickness),
                 meshChild("wall", ww, h, kWallThickness, 0.5)),
        withMesh(box("Wall South", 0, 0, h / 2, -hd - kWallThickness / 2, ww, h, kWallThickness),
                 meshChild("wall", ww, h, kWallThickness, 0.5)),
        withMesh(box("Wall East", 0, hw + kWallThickness / 2, h / 2, 0, kWallThickness, h, m.depth),
                 meshChild("wall", kWallThickness, h, m.depth, 0.5)),
        withMesh(box("Wall West", 0, -hw - kWallThickness / 2, h / 2, 0, kWallThickness, h, m.depth),
                 meshChild("wall", kWallThickness, h, m.depth, 0.5)),
    };
    // Counts from 1 and serves twice: as the number in the object's name and as the index by which
    // coverMesh() alternates its models.
    int n = 1;
    for (const Cover& c : m.cover) {
        // A cover's y is its underside, while box() wants the middle, hence the added half height:
        // y 0 and height 1.2 give 0.6.
        parts.push_back(withMesh(box("Cover " + std::to_string(n), kObstacleLayer, c.x, c.y + c.height / 2, c.z, c.width, c.height, c.depth),
                                 coverMesh(c, n)));
        ++n;
    }
    // Has to come before the next line, which moves parts away.
    addLevelShapes(m.shapes, parts);
    a.set("children", Json(std::move(parts)));
    return a;
}

Json soldier(const std::string& id, const std::string& name, const Placement& p, const Level& level, const Mission& m,
             const std::string& wave) {
    // Positions are relative to the mission object, which already stands at the grid offset, so
    // the offset must not be added here again. The prefab supplies the body; this object adds the
    // death handling and two children.
    Json o = Json::object();
    o.set("prefab", kSoldierPrefab);
    o.set("id", id);
    o.set("name", name);
    o.set("position", vec({p.x, p.y, p.z}));
    o.set("rotation", vec({0, p.yaw, 0}));
    Json ov = Json::object();
    // Override keys have the form path:Component.field, or just Component.field for the prefab's
    // root, as with the Soldier fields below. The path has to exist inside the prefab.
    ov.set("Model/Head:HitBox.headshotTemplate", refTo("headshotReward"));
    // The level's values go first and the mission's after them, so where both name a field, the
    // mission's value is the last one set.
    for (const auto& [field, value] : level.soldier) ov.set("Soldier." + field, value);
    for (const auto& [field, value] : m.soldier) ov.set("Soldier." + field, value);
    o.set("overrides", std::move(ov));

    Json die = Json::object();
    // Found by path, so the names "Remains" and "Fatality" given to the two children below are
    // part of the reference and must be changed in both places.
    die.set("ObjectToOnAfterDeath", refTo(id + "/Remains"));
    // Only the soldier chosen by missionObject() gets a wave id. For the others the string is
    // empty and both wave fields stay out.
    if (!wave.empty()) {
        die.set("WaveFlag", true);
        die.set("WaveOfEnemy", refTo(wave));
    }
    die.set("AnimatorObject", refTo(id));
    die.set("Fatality", refTo(id + "/Fatality"));
    o.set("components", Json::Array{component("Die", std::move(die))});

    // The remains stay where the enemy fell; the finishing effect removes itself.
    Json remains = object("", "Remains");
    // Both children start inactive because Die holds the references for the moment of death. The
    // effect's two seconds must not run out while the soldier is still alive.
    remains.set("active", false);
    Json fatality = object("", "Fatality");
    fatality.set("active", false);
    fatality.set("position", vec({0, 1.2, 0}));
    Json d = Json::object();
    d.set("Time", 2);
    fatality.set("components", Json::Array{component("DestroyAfterSomeTime", std::move(d))});
    o.set("children", Json::Array{std::move(remains), std::move(fatality)});
    return o;
}

Json pickup(const Pickup& p, const std::string& id) {
    const bool scar = p.kind == "ScarL";
    Json o = object(id, scar ? "ScarL" : p.kind + "Pickup");
    o.set("layer", kTriggerLayer);
    // The trigger box is 2 high and centred on the object, so raising it by 1 makes it reach from
    // the given height to 2 above it.
    o.set("position", vec({p.x, p.y + 1, p.z}));
    Json col = Json::object();
    col.set("isTrigger", true);
    col.set("size", vec({1.2, 2, 1.2}));
    // A gun pickup shares the ammo reward, as templates() has no reward for a weapon. The ids must
    // match those given there.
    const std::string reward = scar || p.kind == "Ammo" ? "ammoReward" : p.kind == "Coin" ? "coinReward" : "medKitReward";
    Json pr = Json::object();
    pr.set("RewardPrefab", refTo(reward));
    o.set("components", Json::Array{component("BoxCollider", std::move(col)), component("PickupReward", std::move(pr))});
    o.set("children", Json::Array{pickupMesh(p.kind)});
    return o;
}

// ---- NPC agents, squads, spawners and cover points

// Cover points round a cover box: along each face, 0.6 m out, one per 2 m of face. Boxes low
// enough to fire over need no peek step; taller ones step out past the nearer end.
Json::Array coverPoints(const Mission& m, const std::string& mid) {
    // n runs on over the covers of the mission, so names do not start again at 1 for each box.
    Json::Array out;
    int n = 0;
    for (const Cover& c : m.cover) {
        // Up to 1.6 a box counts as one to fire over. The value decides only whether a peek step
        // is written, not where the points stand.
        const bool tall = c.height > 1.6;
        auto point = [&](double x, double z, double peekX, double peekZ) {
            Json o = object("", "CoverPoint" + std::to_string(++n));
            o.set("position", vec({x, c.y, z}));
            Json f = Json::object();
            // For a low box the fields stay empty and component() then leaves them out altogether,
            // so the absence of peekOffset is the sign that no side step is needed.
            if (tall) f.set("peekOffset", vec({peekX, 0, peekZ}));
            o.set("components", Json::Array{component("CoverPoint", std::move(f))});
            out.push_back(std::move(o));
        };
        // Each pass handles one face along x and one along z, and the second pass their opposite
        // sides. A box 6 wide and 2 deep gets 3 + 1 points per pass, 8 in all.
        for (double side : {-1.0, 1.0}) {
            // The cast cuts off the fraction, so a face 5 long gets 2 points. Faces shorter than 2
            // would get none, which is why the count is held at 1 or more.
            const int alongX = std::max(1, static_cast<int>(c.width / 2.0));
            for (int k = 0; k < alongX; ++k) {
                // Splits the face into equal parts and takes the middle of each, measured from the
                // box's centre. A width of 6 with 3 points gives -2, 0 and 2.
                const double dx = (k + 0.5) * c.width / alongX - c.width / 2.0;
                // The way to the nearer end plus 0.7 beyond it, with the sign pointing to that
                // end. For width 6 and dx -2 this is -(3 - 2 + 0.7) = -1.7, which ends at -3.7,
                // clear of the corner at -3. A point in the very middle steps to the positive
                // side.
                const double step = (c.width / 2.0 - std::fabs(dx) + 0.7) * (dx < 0 ? -1.0 : 1.0);
                point(c.x + dx, c.z + side * (c.depth / 2.0 + 0.6), step, 0.0);
            }
            const int alongZ = std::max(1, static_cast<int>(c.depth / 2.0));
            for (int k = 0; k < alongZ; ++k) {
                // Same reckoning as for the x faces with depth in place of width; here the step
                // runs along z.
                const double dz = (k + 0.5) * c.depth / alongZ - c.depth / 2.0;
                const double step = (c.depth / 2.0 - std::fabs(dz) + 0.7) * (dz < 0 ? -1.0 : 1.0);
                point(c.x + side * (c.width / 2.0 + 0.6), c.z + dz, 0.0, step);
            }
        }
    }
    (void)mid;
    return out;
}

// A patrol route: a waypoint group with its waypoints as children, arena-local.
Json route(const std::string& id, const std::string& name,
           const std::vector<std::pair<double, double>>& points) {
    // Returns the group only. The caller has to put it into the mission and give the agent a
    // reference to it.
    Json o = object(id, name);
    Json list = Json::array();
    Json::Array children;
    for (std::size_t j = 0; j < points.size(); ++j) {
        // Ids count from 0 and names from 1: the first waypoint of route m0a0r has the id m0a0rw0
        // and the name Waypoint1. The order of the points is kept in the list.
        const std::string wid = id + "w" + std::to_string(j);
        Json w = object(wid, "Waypoint" + std::to_string(j + 1));
        w.set("position", vec({points[j].first, 0, points[j].second}));
        children.push_back(std::move(w));
        list.push(refTo(wid));
    }
    Json f = Json::object();
    f.set("waypoints", std::move(list));
    o.set("components", Json::Array{component("WaypointGroup", std::move(f))});
    o.set("children", Json(std::move(children)));
    return o;
}

// An NPC from the prefab; enemies carry the mission's death handler.
Json npc(const std::string& id, const std::string& name, const Placement& p, Json overrides,
         bool enemy) {
    Json o = Json::object();
    o.set("prefab", kNpcPrefab);
    o.set("id", id);
    o.set("name", name);
    o.set("position", vec({p.x, p.y, p.z}));
    o.set("rotation", vec({0, p.yaw, 0}));
    o.set("overrides", std::move(overrides));
    // This Die has no fields, unlike the one in soldier(): it names no remains, no finishing
    // effect and no wave, so an NPC cannot be the one that releases a wave.
    if (enemy) o.set("components", Json::Array{component("Die")});
    return o;
}

// A friend's body parts are no enemy hit boxes: untagged, so the player's auto fire leaves them be.
void untagParts(Json& overrides) {
    // The key ends in :tag without a component, so it changes the body part itself. The six names
    // have to match the children of Model in the NPC prefab.
    for (const char* part : {"Head", "Chest", "Hips", "Left Arm", "Right Arm", "Legs"})
        overrides.set(std::string("Model/") + part + ":tag", "Untagged");
}

// Friendly agents wear the allies' uniform and gear (a peaked cap, an armband, no vest), so the
// player tells them from enemies by shape as well as colour.
void allyLook(Json& overrides) { overrides.set("Model:SkinnedMeshRenderer.mesh", "models/soldier_ally.glb"); }

Json::Array missionNpcs(const Mission& m, const std::string& mid, int& number) {
    // Returns agents with their routes, then the squad. Agent ids use the letter a and squad ids q
    // after the mission id, which keeps the two from clashing although both count from 0.
    Json::Array out;
    for (std::size_t k = 0; k < m.agents.size(); ++k) {
        const Agent& a = m.agents[k];
        const std::string id = mid + "a" + std::to_string(k);
        Json ov = Json::object();
        ov.set("AI.factionNum", a.faction);
        if (!a.route.empty()) {
            // The route is a sibling of its agent and not a child. As a child its waypoints would
            // move along with the agent, which could then never reach them.
            out.push_back(route(id + "r", "Route" + std::to_string(k + 1), a.route));
            ov.set("AI.waypointGroup", refTo(id + "r"));
            ov.set("AI.patrolOnce", a.patrolOnce);
        }
        if (a.hunt) ov.set("AI.huntPlayer", true);
        // Faction 1 is the player's side; any other number is treated as an enemy and gets a Die.
        const bool enemy = a.faction != 1;
        if (!enemy) {
            untagParts(ov);
            allyLook(ov);
        }
        // Enemies and allies share one running number, so an enemy, an ally and another enemy
        // become Agent1, Ally2 and Agent3.
        out.push_back(npc(id, (enemy ? "Agent" : "Ally") + std::to_string(number++), a.at,
                          std::move(ov), enemy));
    }
    for (std::size_t k = 0; k < m.squad.size(); ++k) {
        Json ov = Json::object();
        // Squad members are always on the player's side and have no route or hunt setting. They
        // carry followOnUse instead.
        ov.set("AI.factionNum", 1);
        ov.set("AI.followOnUse", true);
        untagParts(ov);
        allyLook(ov);
        out.push_back(npc(mid + "q" + std::to_string(k), "Squad" + std::to_string(k + 1),
                          m.squad[k], std::move(ov), false));
    }
    return out;
}

Json spawner(const Spawner& sp, const std::string& id, const std::string& name) {
    Json o = object(id, name);
    o.set("position", vec({sp.x, 0, sp.z}));
    Json f = Json::object();
    // Refers to one of the two templates from npcSceneParts(). Faction 3 has its own; any other
    // value takes the template of faction 2, so a further faction needs both a template there and
    // a case here.
    f.set("npcTemplate", refTo(sp.faction == 3 ? "npcTemplate3" : "npcTemplate2"));
    f.set("count", sp.count);
    f.set("interval", sp.interval);
    f.set("huntPlayer", sp.hunt);
    o.set("components", Json::Array{component("NPCSpawner", std::move(f))});
    return o;
}

Json::Array spawners(const std::vector<Spawner>& list, const std::string& id) {
    // The prefix is the mission id or a wave id, giving m0sp0 or m0w1sp0. Names start again at
    // Spawner1 in each list, so only the ids tell spawners of different waves apart.
    Json::Array out;
    for (std::size_t k = 0; k < list.size(); ++k)
        out.push_back(
            spawner(list[k], id + "sp" + std::to_string(k), "Spawner" + std::to_string(k + 1)));
    return out;
}

// The registry every agent joins, and the templates spawners copy (outside every mission, so a
// copy counts once per release).
Json::Array npcSceneParts() {
    Json manager = object("npcManager", "NPC Manager");
    manager.set("components", Json::Array{component("NPCRegistry")});
    Json t = object("npcTemplates", "NPC Templates");
    // Holds the two originals still, so they do not take part in the fight themselves and only
    // serve to be copied.
    t.set("active", false);
    Json::Array list;
    // These numbers make the ids npcTemplate2 and npcTemplate3 that spawner() refers to.
    for (int f : {2, 3}) {
        Json ov = Json::object();
        ov.set("AI.factionNum", f);
        list.push_back(npc("npcTemplate" + std::to_string(f), "Raider" + std::to_string(f),
                           Placement{}, std::move(ov), true));
    }
    t.set("children", Json(std::move(list)));
    return {std::move(manager), std::move(t)};
}

Json missionObject(const Level& level, const Mission& m, std::size_t i, Offset at) {
    const std::string mid = "m" + std::to_string(i);
    Json o = object(mid, "Mission" + std::to_string(i));
    // A mission sleeps until it is switched on; GameStat has the references in its Levels list.
    // With the missions active from the start, the enemies of the whole level would run at once.
    o.set("active", false);
    o.set("position", vec({at.x, 0, at.z}));
    Json::Array children;

    // Groups: 0 is the first group, k the (k-1)th wave. Each wave is released by one enemy of
    // the group before it.
    std::vector<const std::vector<Placement>*> groups{&m.enemies};
    // Pointers to the lists inside m, so nothing is copied; m outlives them as a parameter.
    // groups[0] is the opening group and groups[w] belongs to m.waves[w - 1], an offset of one
    // that the code below has to keep.
    for (const Wave& w : m.waves) groups.push_back(&w.enemies);
    // Takes the group number, so the first wave is w1 and there is no w0.
    auto waveId = [&](std::size_t w) { return mid + "w" + std::to_string(w); };
    auto enemyId = [&](std::size_t g, std::size_t k) { return mid + "g" + std::to_string(g) + "e" + std::to_string(k); };
    // Shared by the calls of groupEnemies(), so names run on through the waves: after an opening
    // group of 3, the first wave begins with Soldier4. This relies on the groups being built in
    // order.
    int number = 1;
    auto groupEnemies = [&](std::size_t g) {
        Json::Array out;
        const std::vector<Placement>& list = *groups[g];
        // One past the last index stands for "nobody", as k never gets that far. The last group
        // keeps this value because no wave follows it.
        std::size_t releaser = list.size();
        std::string released;
        if (g < m.waves.size()) {
            const int by = m.waves[g].releasedBy;
            // A negative releasedBy means the last enemy of the group, index 3 out of 4. Otherwise
            // the index must lie inside the list, and the list must not be empty, since only a
            // soldier built in the loop below can carry the reference to the wave.
            releaser = by < 0 ? list.size() - 1 : static_cast<std::size_t>(by);
            released = waveId(g + 1);
        }
        for (std::size_t k = 0; k < list.size(); ++k)
            out.push_back(soldier(enemyId(g, k), "Soldier" + std::to_string(number++), list[k], level, m,
                                  k == releaser ? released : std::string()));
        return out;
    };
    for (Json& e : groupEnemies(0)) children.push_back(std::move(e));
    // A count of its own, so agents and allies start at 1 whatever the number of soldiers.
    int agentNumber = 1;
    for (Json& e : missionNpcs(m, mid, agentNumber)) children.push_back(std::move(e));
    for (Json& e : spawners(m.spawners, mid)) children.push_back(std::move(e));
    for (std::size_t w = 1; w < groups.size(); ++w) {
        Json wave = object(waveId(w), "Wave" + std::to_string(w));
        // Stays off until the chosen enemy of the group before it dies; that soldier's Die holds
        // this id in WaveOfEnemy.
        wave.set("active", false);
        Json::Array members = groupEnemies(w);
        // Spawners go inside the wave object, so they rest together with it and start only on its
        // release. Those of the mission itself, added above, start with the mission.
        for (Json& e : spawners(m.waves[w - 1].spawners, waveId(w)))
            members.push_back(std::move(e));
        wave.set("children", Json(std::move(members)));
        children.push_back(std::move(wave));
    }
    for (Json& e : coverPoints(m, mid)) children.push_back(std::move(e));
    for (std::size_t k = 0; k < m.pickups.size(); ++k)
        children.push_back(pickup(m.pickups[k], mid + "p" + std::to_string(k)));
    // Without a time limit there is no timer object, and the HUD's timerText keeps the empty
    // string it starts with.
    if (m.timer) {
        Json t = object("", "Timer");
        Json f = Json::object();
        f.set("TimeToDisplay", *m.timer);
        f.set("TimeText", refTo("timerText"));
        t.set("components", Json::Array{component("TimerScr", std::move(f))});
        children.push_back(std::move(t));
    }
    o.set("children", Json(std::move(children)));
    return o;
}

// The weapon read-out of the HUD (AmmoHud): rounds and reserve with the gun's name at the bottom
// right, a reload bar under the crosshair, the cues for an empty gun or no grenades, and a caption
// for the grenade count.
void addWeaponReadout(Json::Array& hud) {
    // The elements with an id are filled in at run time by AmmoHud, which gets the same ids in
    // weaponReadout(). The caption has none because its words are fixed.
    hud.push_back(Ui::text("", "GrenadeCaption", "GRENADES", 18, {0, 1, 0, 1, 60, -88, 110, 20}, "MiddleLeft", "#FFFFFFB3"));
    hud.push_back(Ui::text("ammoText", "AmmoText", "", 34, {1, 0, 1, 0, -130, 50, 220, 44}, "MiddleRight"));
    hud.push_back(Ui::text("gunNameText", "GunNameText", "", 20, {1, 0, 1, 0, -130, 90, 220, 28}, "MiddleRight", "#FFFFFFB3"));
    Json bar = Json::object();
    bar.set("color", "#F2A900FF");
    bar.set("fillMethod", "Horizontal");
    bar.set("fillAmount", 0);
    bar.set("raycastTarget", false);
    hud.push_back(Ui::withComponents("reloadBar", "ReloadBar", centre(0, -60, 120, 6), {component("Image", std::move(bar))}, false));
    Json cue = Ui::text("cueText", "CueText", "", 26, centre(0, -110, 400, 36), "MiddleCenter", "#E04040FF");
    // Ui::text() has no parameter for this, so the cue is switched off afterwards.
    cue.set("active", false);
    hud.push_back(std::move(cue));
}

// What the fight tells the player (CombatFeedback): hit, headshot and kill markers at the
// crosshair, red edge marks on the side damage came from, a low-health frame, and a kill feed.
void addCombatFeedback(Json::Array& hud) {
    // The markers start hidden and let touches through. Their ids are also the field names of
    // CombatFeedback, which combatFeedback() makes use of, so a new name has to go into both
    // functions.
    hud.push_back(Ui::image("hitMarker", "HitMarker", centre(0, 0, 10, 10), "#FFFFFFE6", false, false));
    hud.push_back(Ui::image("headshotMarker", "HeadshotMarker", centre(0, 0, 16, 16), "#FF5A3CE6", false, false));
    hud.push_back(Ui::image("killMarker", "KillMarker", centre(0, 0, 24, 24), "#F2A900B3", false, false));
    hud.push_back(Ui::image("damageLeft", "DamageLeft", {0, 0.5, 0, 0.5, 14, 0, 16, 320}, "#E03030B3", false, false));
    hud.push_back(Ui::image("damageRight", "DamageRight", {1, 0.5, 1, 0.5, -14, 0, 16, 320}, "#E03030B3", false, false));
    // Hangs 110 below the top edge to stay clear of the enemy count at -30 and the timer at -70,
    // whose box ends at -90.
    hud.push_back(Ui::image("damageFront", "DamageFront", {0.5, 1, 0.5, 1, 0, -110, 420, 14}, "#E03030B3", false, false));
    hud.push_back(Ui::image("damageBehind", "DamageBehind", {0.5, 0, 0.5, 0, 0, 14, 420, 16}, "#E03030B3", false, false));
    Json low = Ui::withComponents("lowHealth", "LowHealth", stretch(), {}, false);
    // Four strips make the frame. Each is 8 thick and moved inwards by 4, half of that, so it lies
    // flush with the edge of the screen, and the middle stays open to view.
    low.set("children", Json::Array{Ui::image("", "Top", {0, 1, 1, 1, 0, -4, 0, 8}, "#C01818CC"),
                                    Ui::image("", "Bottom", {0, 0, 1, 0, 0, 4, 0, 8}, "#C01818CC"),
                                    Ui::image("", "Left", {0, 0, 0, 1, 4, 0, 8, 0}, "#C01818CC"),
                                    Ui::image("", "Right", {1, 0, 1, 1, -4, 0, 8, 0}, "#C01818CC"),
                                    Ui::text("", "Label", "LOW HEALTH", 26, {0.5, 0, 0.5, 0, 0, 140, 300, 36}, "MiddleCenter", "#FF4040FF")});
    hud.push_back(std::move(low));
    Json feed = Ui::withComponents("killFeed", "KillFeed", {1, 1, 1, 1, -170, -150, 320, 110}, {});
    Json::Array lines;
    // The lines stand 26 apart, at -14, -40, -66 and -92, and the last ends at -105, inside the
    // feed's height of 110. Writing -14.0 makes the sum a double; an int that is not a constant is
    // not accepted in the braces of a Place.
    for (int i = 0; i < 4; ++i)
        lines.push_back(Ui::text("", "Line" + std::to_string(i + 1), "", 20, {0, 1, 1, 1, 0, -14.0 - 26 * i, 0, 26},
                                 "MiddleRight", "#FFFFFFCC"));
    feed.set("children", Json(std::move(lines)));
    hud.push_back(std::move(feed));
}

Json combatFeedback() {
    Json f = Json::object();
    // The rig is added to the scene later than the scripts and before the canvas, and the path
    // continues into its prefab. Both parts of it, the id "rig" and the child names, have to stay
    // in step with that.
    f.set("player", refTo("rig/FPS Player"));
    f.set("weapons", refTo("rig/Camera Pivot/Main Camera/FPS Weapons"));
    f.set("mission", refTo("scripts"));
    // Same target as mission: the "scripts" object carries both GameStat and EnemyCounter.
    f.set("counter", refTo("scripts"));
    // Works because field and id have the same name for these eight.
    for (const char* k : {"hitMarker", "headshotMarker", "killMarker", "damageLeft", "damageRight", "damageFront",
                          "damageBehind", "lowHealth"})
        f.set(k, refTo(k));
    f.set("killFeed", refTo("killFeed"));
    return component("CombatFeedback", std::move(f));
}

Json weaponReadout() {
    Json f = Json::object();
    f.set("weapons", refTo("rig/Camera Pivot/Main Camera/FPS Weapons"));
    f.set("ammoText", refTo("ammoText"));
    f.set("gunNameText", refTo("gunNameText"));
    f.set("reloadBar", refTo("reloadBar"));
    f.set("cueText", refTo("cueText"));
    return component("AmmoHud", std::move(f));
}

Json canvas() {
    // Panels sit on solid backing: nothing of the level shows through the text.
    const std::string dim = "#141C24FF";
    // Order matters in this list, since later children are drawn over earlier ones: the dark
    // health bar back comes before the green bar with the same place and size.
    Json::Array hud{
        Ui::image("healthBarBack", "HealthBarBack", {0, 1, 0, 1, 180, -30, 300, 22}, "#00000080"),
        [] {
            Json f = Json::object();
            f.set("color", "#3FBF4FFF");
            f.set("fillMethod", "Horizontal");
            // Starts full, in step with the "100" beside it, until GameStat takes over both.
            f.set("fillAmount", 1);
            f.set("raycastTarget", false);
            return Ui::withComponents("healthBar", "HealthBar", {0, 1, 0, 1, 180, -30, 300, 22},
                                      {component("Image", std::move(f))});
        }(),
        Ui::text("healthText", "HealthText", "100", 22, {0, 1, 0, 1, 370, -30, 70, 30}, "MiddleLeft"),
        Ui::text("grenadeText", "GrenadeCountText", "0", 22, {0, 1, 0, 1, 60, -64, 90, 30}, "MiddleLeft"),
        Ui::text("enemyText", "EnemyCountText", "0/0", 28, {0.5, 1, 0.5, 1, 0, -30, 200, 40}),
        Ui::text("timerText", "TimerText", "", 28, {0.5, 1, 0.5, 1, 0, -70, 200, 40}),
        [] {
            // A thin cross with a gap, drawn as four bars around the centre.
            Json c = Ui::withComponents("crosshair", "Crosshair", centre(0, 0, 40, 40), {});
            // Each bar is 12 long with its middle 12 from the centre, so it covers 6 to 18 and
            // leaves a gap 12 across for the target.
            c.set("children", Json::Array{Ui::image("", "Left", centre(-12, 0, 12, 2), "#FFFFFFCC", false),
                                          Ui::image("", "Right", centre(12, 0, 12, 2), "#FFFFFFCC", false),
                                          Ui::image("", "Top", centre(0, 12, 2, 12), "#FFFFFFCC", false),
                                          Ui::image("", "Bottom", centre(0, -12, 2, 12), "#FFFFFFCC", false)});
            return c;
        }(),
        Ui::button("pauseButton", "PauseButton", "II", "Pause", {1, 1, 1, 1, -50, -40, 64, 56}),
    };
    // Both calls append to hud, so they must come before it is moved into the HUD object below.
    addWeaponReadout(hud);
    addCombatFeedback(hud);
    // Captions of the sounds that carry information, when the player has them on (CaptionsHud).
    {
        Json t = Json::object();
        t.set("text", "");
        t.set("fontSize", 24);
        t.set("color", "#FFFFFFFF");
        t.set("alignment", "LowerCenter");
        Json f = Json::object();
        f.set("player", refTo("rig/FPS Player"));
        // Points back at the object's own id: CaptionsHud sits beside the Text it writes to.
        f.set("text", refTo("captionText"));
        hud.push_back(Ui::withComponents("captionText", "Captions", centre(0, -175, 900, 96),
                                         {component("Text", std::move(t)), component("CaptionsHud", std::move(f))}));
    }
    Json hudObject = object("", "HUD");
    hudObject.set("layer", kUiLayer);
    // The two controllers sit on the HUD object, which stays active, and not on the markers and
    // bars they show, as many of those start inactive.
    hudObject.set("components", Json::Array{weaponReadout(), combatFeedback()});
    hudObject.set("children", Json(std::move(hud)));

    Json banner = Ui::withComponents("banner", "MissionAccomplishedPanel", centre(0, 120, 900, 110), {}, false);
    banner.set("children", Json::Array{Ui::text("", "Label", "MISSION ACCOMPLISHED", 56, stretch(), "MiddleCenter", "#F2A900FF")});

    // One half of a line in the results; caption() makes the other. Both are given the same y, and
    // lines follow each other in steps of 35. The id is needed because the number is filled in
    // later.
    auto row = [](const std::string& id, const std::string& name, double y) {
        return Ui::text(id, name, "0", 28, centre(140, y, 200, 40), "MiddleRight");
    };
    // Captions in the words a player reads; the object names stay the fields' own.
    auto caption = [](const std::string& name, const std::string& words, double y) {
        return Ui::text("", name + "Caption", words, 28, centre(-140, y, 300, 40), "MiddleLeft");
    };
    // The completion bonus is fixed text without an id, and no field in scripts() refers to it, so
    // its 1000 has to be changed by hand along with the controller's constant. Of the three
    // buttons only NEXT has an id, because GameStat holds a reference to it.
    Json results = Ui::panel("completePanel", "CompletePanel", dim, {
        Ui::text("", "Title", "RESULTS", 48, centre(0, 250, 600, 60)),
        caption("Kills", "Kills", 180), row("totalKills", "TotalKills", 180),
        caption("KillsReward", "Kill reward", 145), row("totalKillsReward", "TotalKillsReward", 145),
        caption("Headshots", "Headshots", 110), row("totalHeadshots", "TotalHeadshots", 110),
        caption("HeadshotsReward", "Headshot reward", 75), row("totalHeadshotsReward", "TotalHeadshotsReward", 75),
        caption("Coins", "Coins picked up", 40), row("totalCoins", "TotalCoins", 40),
        caption("CoinsReward", "Coin reward", 5), row("totalCoinsReward", "TotalCoinsReward", 5),
        // The mission controller's fixed bonus for finishing (kCompletionBonus), so the rows add
        // up to the total.
        caption("CompletionBonus", "Completion bonus", -30), Ui::text("", "CompletionBonus", "1000", 28, centre(140, -30, 200, 40), "MiddleRight"),
        caption("Total", "Total", -80), row("totalReward", "TotalReward", -80),
        // The balance once the reward is paid, so the player sees where it went.
        Ui::withComponents("coinBalance", "CoinBalance", centre(0, -125, 500, 36),
                           {component("Text", [] {
                                Json t = Json::object();
                                t.set("text", "");
                                t.set("fontSize", 24);
                                t.set("color", "#F2A900FF");
                                t.set("alignment", "MiddleCenter");
                                return t;
                            }()),
                            component("CoinBalance", [] {
                                Json f = Json::object();
                                f.set("text", refTo("coinBalance"));
                                f.set("prefix", "Coins now: ");
                                return f;
                            }())}),
        Ui::button("nextButton", "NextButton", "NEXT", "Next", centre(220, -200, 180, 64)),
        Ui::button("", "RetryButton", "RETRY", "Retry", centre(0, -200, 180, 64)),
        Ui::button("", "HomeButton", "HOME", "Home", centre(-220, -200, 180, 64)),
    });
    // The backing has the alpha CC, so the screen behind shows through faintly, unlike the opaque
    // colour in dim.
    Json reward = Ui::panel("rewardPanel", "RewardPanel", "#000000CC", {
        Ui::text("", "Title", "WELL DONE, SOLDIER", 44, centre(0, 150, 800, 60)),
        Ui::button("", "SniperGameButton", "PLAY OUR SNIPER GAME", "OpenSniperGameLink", centre(0, 40, 420, 64)),
        Ui::button("", "MoreGamesButton", "MORE GAMES", "OpenMoreGames", centre(0, -40, 420, 64)),
        Ui::button("", "CloseButton", "CLOSE", "CloseRewardPanel", centre(0, -140, 200, 64)),
    });
    Json fail = Ui::panel("failPanel", "FailPanel", dim, {
        Ui::text("", "Title", "MISSION FAILED", 56, centre(0, 120, 800, 80), "MiddleCenter", "#E04040FF"),
        Ui::button("", "RetryButton", "RETRY", "Retry", centre(110, -60, 200, 64)),
        Ui::button("", "HomeButton", "HOME", "Home", centre(-110, -60, 200, 64)),
    });

    Json slider = [] {
        Json f = Json::object();
        f.set("minValue", 0.5);
        f.set("maxValue", 10);
        f.set("value", 2);
        Json onChange = Json::object();
        onChange.set("target", refTo("scripts"));
        onChange.set("component", "GameStat");
        onChange.set("operation", "SetSensitivity");
        // Has the same shape as binding() but hangs on the change of value, so the operation runs
        // when the slider moves and not on a click.
        f.set("onValueChanged", Json::Array{std::move(onChange)});
        Json img = Json::object();
        img.set("color", "#2B3A48E6");
        Json o = Ui::withComponents("sensitivitySlider", "SensitivitySlider", centre(80, 150, 360, 36),
                                    {component("Image", std::move(img)), component("Slider", std::move(f))});
        return o;
    }();
    // Built ahead because it becomes an extra child of the auto fire button. It hangs on the
    // button's right edge and starts hidden; GameStat gets it as Tick.
    Json tick = Ui::image("tick", "Tick", {1, 0.5, 1, 0.5, -24, 0, 32, 32}, "#3FBF4FFF", false, false);
    // Each toggle has a caption above it and, below, the state it is in (PauseToggleStates);
    // the button's own label keeps the mission's wording.
    auto toggleCaption = [](const std::string& name, const std::string& words, double x) {
        return Ui::text("", name + "Caption", words, 20, centre(x, 104, 200, 26));
    };
    auto toggleState = [](const std::string& id, const std::string& name, double x) {
        // With the caption at 104, the button at 60 and the state at 16, the three stand clear of
        // each other: the button fills 30 to 90, the caption starts at 91 and the state ends at
        // 27.
        return Ui::text(id, name + "State", "", 18, centre(x, 16, 200, 22), "MiddleCenter", "#F2A900FF");
    };
    // Put together by hand because Ui::button() binds its click to GameStat, while this one has to
    // call Open on the settings screen.
    Json settingsButton = [] {
        Json img = Json::object();
        img.set("color", "#2B3A48E6");
        Json open = Json::object();
        open.set("target", refTo("settingsScreen"));
        open.set("component", "SettingsScreen");
        open.set("operation", "Open");
        Json b = Json::object();
        b.set("onClick", Json::Array{std::move(open)});
        Json o = Ui::withComponents("", "SettingsButton", centre(0, -220, 220, 56),
                                    {component("Image", std::move(img)), component("Button", std::move(b))});
        o.set("children", Json::Array{Ui::text("", "Label", "SETTINGS", 24, stretch())});
        return o;
    }();
    Json toggleStates = [] {
        // The component sits on an object of its own inside the pause panel and fills the three
        // state texts, which start empty.
        Json f = Json::object();
        f.set("mission", refTo("scripts"));
        f.set("musicState", refTo("musicState"));
        f.set("soundState", refTo("soundState"));
        f.set("targetAssistState", refTo("targetAssistState"));
        return Ui::withComponents("", "ToggleStates", stretch(), {component("PauseToggleStates", std::move(f))});
    }();
    Json pause = Ui::panel("pausePanel", "PausePanel", dim, {
        Ui::text("", "Title", "PAUSED", 48, centre(0, 250, 600, 60)),
        Ui::text("", "SensitivityCaption", "SENSITIVITY", 24, centre(-200, 150, 200, 36), "MiddleLeft"),
        std::move(slider),
        toggleCaption("Music", "MUSIC", -220), toggleCaption("Sound", "SOUND", 0),
        toggleCaption("TargetAssist", "TARGET ASSIST", 220),
        Ui::button("", "MusicButton", "OFF", "SetMusic", centre(-220, 60, 200, 60), "musicText"),
        Ui::button("", "SoundButton", "OFF", "SetSound", centre(0, 60, 200, 60), "soundText"),
        Ui::button("", "TargetAssistButton", "OFF", "SetTargetAssist", centre(220, 60, 200, 60), "targetAssistText"),
        toggleState("musicState", "Music", -220), toggleState("soundState", "Sound", 0),
        toggleState("targetAssistState", "TargetAssist", 220),
        Ui::button("", "AutoFireButton", "AUTO FIRE", "AutoFireWork", centre(0, -40, 280, 60), "", Json::Array{std::move(tick)}),
        Ui::button("", "ResumeButton", "RESUME", "Resume", centre(0, -130, 220, 64)),
        Ui::button("", "RetryButton", "RETRY", "Retry", centre(240, -130, 220, 64)),
        Ui::button("", "HomeButton", "HOME", "Home", centre(-240, -130, 220, 64)),
        std::move(settingsButton), std::move(toggleStates),
    });
    // The settings screen builds its own rows; over the pause panel, under the loading screen.
    Json settingsScreen = [] {
        // Unlike the panels this object is active from the start and gets no Image, so by itself
        // it puts no background over the screen.
        Json f = Json::object();
        f.set("ClickSound", refTo("clickSound"));
        return Ui::withComponents("settingsScreen", "SettingsScreen", stretch(), {component("SettingsScreen", std::move(f))});
    }();
    Json loading = Ui::panel("loadingPanel", "LoadingPanel", "#101820FF", {
        Ui::text("", "Label", "LOADING...", 32, centre(0, 40, 600, 50)),
        Ui::image("", "LoadingBarBack", centre(0, -20, 600, 24), "#00000080"),
        [] {
            Json f = Json::object();
            f.set("color", "#F2A900FF");
            f.set("fillMethod", "Horizontal");
            f.set("fillAmount", 0);
            f.set("raycastTarget", false);
            return Ui::withComponents("loadingBar", "LoadingImage", centre(0, -20, 600, 24), {component("Image", std::move(f))});
        }(),
    });

    Json c = object("canvas", "Canvas");
    c.set("layer", kUiLayer);
    Json cf = Json::object();
    // Positions and sizes in the UI code are in units of this 1280 by 720 screen and are scaled
    // with the real one.
    cf.set("referenceResolution", vec({1280, 720}));
    cf.set("scaleMode", "ScaleWithScreenSize");
    c.set("components", Json::Array{component("Canvas", std::move(cf))});
    // The order is the stacking order: the HUD lies at the bottom, and the loading panel comes
    // last so that it covers whatever else is open.
    c.set("children", Json::Array{std::move(hudObject), std::move(banner), std::move(results), std::move(reward),
                                  std::move(fail), std::move(pause), std::move(settingsScreen), std::move(loading)});
    return c;
}

Json scripts(const Level& level) {
    // Three parallel lists: entry i of each belongs to mission i. The ids m and s plus the index
    // are the ones written by missionObject() and buildScene(), so a mission must not be left out
    // of just one of them.
    Json levels = Json::array(), spawns = Json::array(), totals = Json::array();
    for (std::size_t i = 0; i < level.missions.size(); ++i) {
        levels.push(refTo("m" + std::to_string(i)));
        spawns.push(refTo("s" + std::to_string(i)));
        totals.push(level.missions[i].enemyTotal());
    }
    const std::string weapons = "rig/Camera Pivot/Main Camera/FPS Weapons";
    Json g = Json::object();
    // Keys are written out exactly as typed, so a spelling such as PlayerObejct may only be
    // changed together with whatever reads the field.
    g.set("Levels", std::move(levels));
    g.set("PlayerPositionOfLevels", std::move(spawns));
    g.set("PlayerObejct", refTo("rig"));
    g.set("Crosshair", refTo("crosshair"));
    g.set("HealthBar", refTo("healthBar"));
    g.set("MissionAccomplishedPanel", refTo("banner"));
    g.set("CompletePanel", refTo("completePanel"));
    g.set("PausePanel", refTo("pausePanel"));
    g.set("FailPanel", refTo("failPanel"));
    g.set("CompleteSound", refTo("completeSound"));
    g.set("LoadingPanel", refTo("loadingPanel"));
    g.set("LoadingImage", refTo("loadingBar"));
    g.set("FailSound", refTo("failSound"));
    g.set("ClickSound", refTo("clickSound"));
    g.set("RewardPanel", refTo("rewardPanel"));
    g.set("PlayerScr", refTo("rig/FPS Player"));
    g.set("HealthText", refTo("healthText"));
    g.set("MusicText", refTo("musicText"));
    g.set("SoundText", refTo("soundText"));
    g.set("TargetAssistText", refTo("targetAssistText"));
    g.set("MouseScr", refTo("rig/Camera Pivot"));
    g.set("SensitivitySlider", refTo("sensitivitySlider"));
    g.set("GrenadeCountText", refTo("grenadeText"));
    // Lies inside the rig prefab, below the weapons object, so it is reached by path and has no id
    // in this code.
    g.set("GrenadeWeapon", refTo(weapons + "/Frag Grenade"));
    g.set("TotalKillsText", refTo("totalKills"));
    g.set("TotalKillsRewardText", refTo("totalKillsReward"));
    g.set("TotalHeadshotText", refTo("totalHeadshots"));
    g.set("TotalHeadshotRewardText", refTo("totalHeadshotsReward"));
    g.set("TotalCoinsPickText", refTo("totalCoins"));
    g.set("TotalCoinsPickTextReward", refTo("totalCoinsReward"));
    g.set("TotalRewardText", refTo("totalReward"));
    g.set("FireButton", refTo("touch/FireButton"));
    g.set("Tick", refTo("tick"));
    g.set("NextButton", refTo("nextButton"));
    Json e = Json::object();
    e.set("LevelEnemies", std::move(totals));
    e.set("EnemyCountText", refTo("enemyText"));
    Json o = object("scripts", "Scripts");
    // Both components share one object, which is why buttons, the slider and the HUD controllers
    // refer to the single id "scripts".
    o.set("components", Json::Array{component("GameStat", std::move(g)), component("EnemyCounter", std::move(e))});
    return o;
}

}  // namespace

// The level's ambience: a flat loop under the missions, quieter than the effects.
Json ambience(const Level& level) {
    // buildScene() calls this only when the level names a clip; there is no check for an empty one
    // here.
    Json o = object("ambience", "Ambience");
    Json src = Json::object();
    src.set("clip", level.ambience);
    src.set("volume", 0.35);
    src.set("spatialBlend", 0);
    src.set("loop", true);
    src.set("playOnAwake", true);
    o.set("components", Json::Array{component("AudioSource", std::move(src))});
    return o;
}

Json buildScene(const Level& level, const std::string& sourceName, const std::string& sceneName) {
    Json scene = Json::object();
    // JSON has no comments, so the note for readers is stored under the key "//".
    scene.set("//", "generated by tools/scene-builder from " + sourceName + "; edit that file, not this one");
    scene.set("scene", sceneName);

    // One navigation seed per mission, since the arenas stand apart on the grid and no ground
    // joins them. Seeds are in scene coordinates: an offset of 100 and a spawnX of -5 give 95.
    // They use the same sum as the spawn points below and should stay equal to them.
    Json seeds = Json::array();
    for (std::size_t i = 0; i < level.missions.size(); ++i) {
        const Offset at = offsetOf(level, i);
        const Mission& m = level.missions[i];
        seeds.push(vec({at.x + m.spawnX, m.spawnY, at.z + m.spawnZ}));
    }
    Json nav = Json::object();
    // Smaller than the 0.6 that coverPoints() keeps from a box, so an agent standing on a cover
    // point does not touch the cover.
    nav.set("agentRadius", 0.35);
    nav.set("seeds", std::move(seeds));
    Json settings = Json::object();
    settings.set("navigation", std::move(nav));
    scene.set("settings", std::move(settings));

    // The objects are written in the order they are pushed, and some of them depend on that order,
    // as the notes below say.
    Json objects = Json::array();
    // The analytics handler first: the mission controller's start sends the start event.
    Json firebase = object("firebase", "FirebaseHandler");
    firebase.set("components", Json::Array{component("FirebaseHandler")});
    objects.push(std::move(firebase));
    objects.push(lighting());
    objects.push(templates());
    if (!level.ambience.empty()) objects.push(ambience(level));
    for (Json& part : npcSceneParts()) objects.push(std::move(part));

    Json arenas = object("", "Arenas");
    Json levels = object("levels", "Levels");
    Json spawns = object("spawns", "PlayerPositionOfLevels");
    // Filled in one loop with the same index and offset, so arena, mission and spawn point i lie
    // on the same spot although they end up in three separate branches.
    Json::Array arenaList, missionList, spawnList;
    for (std::size_t i = 0; i < level.missions.size(); ++i) {
        const Mission& m = level.missions[i];
        const Offset at = offsetOf(level, i);
        arenaList.push_back(arena(m, i, at));
        missionList.push_back(missionObject(level, m, i, at));
        // Stands outside the mission object, so the spawn point can be used while the mission is
        // still inactive.
        Json s = object("s" + std::to_string(i), "Spawn" + std::to_string(i));
        s.set("position", vec({at.x + m.spawnX, m.spawnY, at.z + m.spawnZ}));
        // A yaw of exactly 0 is left out, as it is no rotation at all.
        if (m.spawnYaw != 0.0) s.set("rotation", vec({0, m.spawnYaw, 0}));
        spawnList.push_back(std::move(s));
    }
    arenas.set("children", Json(std::move(arenaList)));
    levels.set("children", Json(std::move(missionList)));
    spawns.set("children", Json(std::move(spawnList)));
    objects.push(std::move(arenas));
    objects.push(std::move(levels));
    objects.push(std::move(spawns));
    // Before the rig: the controller moves the rig's root to the spawn point while the rig is
    // still one piece (its player body detaches itself when it wakes).
    objects.push(scripts(level));

    Json rig = Json::object();
    rig.set("prefab", kRigPrefab);
    // The paths beginning with rig/ in the HUD and in scripts() start from this id.
    rig.set("id", "rig");
    objects.push(std::move(rig));
    objects.push(canvas());
    Json touch = Json::object();
    touch.set("prefab", kTouchPrefab);
    // scripts() reaches the fire button through this id, as touch/FireButton.
    touch.set("id", "touch");
    objects.push(std::move(touch));

    scene.set("objects", std::move(objects));
    return scene;
}

}  // namespace scene_builder
