/*
 * Describes CameraControl to the type registry and checks the camera set-up of scene descriptions.
 * The registration runs once and adds both the field table and the scene check. The check works on
 * the scene data alone, without creating a CameraControl: it looks for a gameplay scene, then its
 * main camera, then the controller on it, then the link to the player. Each step needs the one
 * before it, so the check stops at the first problem and reports at most one per scene.
 */
#include "game/camera/CameraTypes.h"

#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetValidator.h"
#include "game/camera/CameraControl.h"

namespace game {

using namespace engine;

// This is a static member of the class so that it can take pointers to the private fields. A new
// field needs its own entry here, at its place in the declared order. The interface's fields_ and
// the rigComplete_ flag are left out of the table.
void CameraControl::describe(TypeBuilder<CameraControl>& b) {
    using C = CameraControl;
    // The quoted name is independent of the member it is paired with: renaming the member alone
    // leaves the registered name as it was. The scene check below looks up "playerObj" by the same
    // text, so the two must change together.
    b.field("playerObj", &C::playerObj)
        .field("weaponObj", &C::weaponObj)
        .field("myTransform", &C::myTransform)
        .field("FPSWalkerComponent", &C::FPSWalkerComponent)
        .field("IronsightsComponent", &C::IronsightsComponent)
        .field("MouseLookComponent", &C::MouseLookComponent)
        .field("WorldRecenterComponent", &C::WorldRecenterComponent)
        .field("FPSPlayerComponent", &C::FPSPlayerComponent)
        .field("InputComponent", &C::InputComponent)
        .field("GunSwayComponent", &C::GunSwayComponent)
        .field("CamAndWeapAnimsComponent", &C::CamAndWeapAnimsComponent)
        .field("AnimatorComponent", &C::AnimatorComponent)
        .field("PlayerWeaponsComponent", &C::PlayerWeaponsComponent)
        .field("CurrentWeaponBehaviorComponent", &C::CurrentWeaponBehaviorComponent)
        .field("PlayerCharacterObj", &C::PlayerCharacterObj)
        .field("PlayerCharacterComponent", &C::PlayerCharacterComponent)
        .field("constantLooking", &C::constantLooking)
        .field("CameraAnglesAnim", &C::CameraAnglesAnim)
        .field("tempCamAngles", &C::tempCamAngles)
        .field("deltaAmt", &C::deltaAmt)
        .field("returnSpeedAmt", &C::returnSpeedAmt)
        .field("landState", &C::landState)
        .field("landStartTime", &C::landStartTime)
        .field("landTime", &C::landTime)
        .field("landAmt", &C::landAmt)
        .field("landValue", &C::landValue)
        .field("gunDown", &C::gunDown)
        .field("allowThirdPerson", &C::allowThirdPerson)
        .field("allowFirstPerson", &C::allowFirstPerson)
        .field("thirdPersonActive", &C::thirdPersonActive)
        .field("dampVel", &C::dampVel)
        .field("camSmoothSpeed", &C::camSmoothSpeed)
        .field("lerpSpeedAmt", &C::lerpSpeedAmt)
        .field("playerObjTransform", &C::playerObjTransform)
        .field("mainCameraTransform", &C::mainCameraTransform)
        .field("movingTime", &C::movingTime)
        .field("targetPos", &C::targetPos)
        .field("targetPos2", &C::targetPos2)
        .field("camPos", &C::camPos)
        .field("tempLerpPos", &C::tempLerpPos)
        .field("rollAmt", &C::rollAmt)
        .field("lookRollAmt", &C::lookRollAmt)
        .field("offset", &C::offset)
        .field("offsetAmt", &C::offsetAmt)
        .field("minZoom", &C::minZoom)
        .field("maxZoom", &C::maxZoom)
        .field("vertical", &C::vertical)
        .field("horizontal", &C::horizontal)
        .field("verticalMin", &C::verticalMin)
        .field("verticalMax", &C::verticalMax)
        .field("angleState", &C::angleState)
        .field("tpState", &C::tpState)
        .field("tpPressTime", &C::tpPressTime)
        .field("tpPressState", &C::tpPressState)
        .field("rotating", &C::rotating)
        .field("idleRotating", &C::idleRotating)
        .field("rotated", &C::rotated)
        .field("zoomDistance", &C::zoomDistance)
        .field("previousZoomDist", &C::previousZoomDist)
        .field("zoomState", &C::zoomState)
        .field("sphereSizeTpCol", &C::sphereSizeTpCol)
        .field("rayTestPadding", &C::rayTestPadding)
        .field("smoothedDistance", &C::smoothedDistance)
        .field("targetDistance", &C::targetDistance)
        .field("currentDistance", &C::currentDistance)
        .field("direction", &C::direction)
        .field("camRotation", &C::camRotation)
        .field("tpSwitching", &C::tpSwitching)
        .field("tpScopeState", &C::tpScopeState)
        .field("fpZoomHeadHeight", &C::fpZoomHeadHeight)
        .field("tpModeSwitchZoomDist", &C::tpModeSwitchZoomDist)
        .field("distanceVelocity", &C::distanceVelocity)
        .field("dampVelocity", &C::dampVelocity)
        .field("dampOrg", &C::dampOrg)
        .field("stancePos", &C::stancePos)
        .field("stancePosAmt", &C::stancePosAmt)
        .field("viewUnderwater", &C::viewUnderwater)
        .field("clipMask", &C::clipMask);
}

namespace {

// The comparison with an object's tag is exact, including upper and lower case.
constexpr const char* kMainCameraTag = "MainCamera";

bool hasComponent(const ObjectDesc& o, std::string_view type) {
    return o.findComponent(type) != nullptr;
}

}  // namespace

// Appends to problems and leaves earlier entries in place. A scene without a GameStat outside its
// templates passes with no report, so menus need no camera controller.
void checkCameraScene(const SceneDescription& d, AssetProblems& problems) {
    bool gameplay = false;
    // The loop ends at the first GameStat found. Template objects do not count, so a GameStat held
    // only by a template does not make the scene a gameplay scene.
    for (int o = 0; o < static_cast<int>(d.objects.size()) && !gameplay; ++o)
        gameplay = !d.isTemplateObject(o) &&
                   hasComponent(d.objects[static_cast<std::size_t>(o)], "GameStat");
    if (!gameplay) return;

    // An object index of -1 means the problem belongs to the scene as a whole and leaves the
    // object path empty.
    const auto report = [&](int object, std::string field, std::string message) {
        AssetProblem p;
        p.severity = ProblemSeverity::Error;
        p.file = d.file;
        p.objectPath = object >= 0 ? d.pathOf(object) : std::string{};
        p.component = "CameraControl";
        p.field = std::move(field);
        p.message = std::move(message);
        problems.push_back(std::move(p));
    };
    int camera = -1;
    // The first object that fits is the one checked, in the order of the scene's objects. The tag
    // alone is not enough: a tagged object without a Camera is passed over and the search goes on.
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        const ObjectDesc& obj = d.objects[static_cast<std::size_t>(o)];
        if (d.isTemplateObject(o) || obj.tag != kMainCameraTag || !hasComponent(obj, "Camera"))
            continue;
        camera = o;
        break;
    }
    if (camera < 0) {
        report(
            -1, "",
            "a gameplay scene needs a main camera (tagged \"MainCamera\") carrying CameraControl");
        return;
    }
    const ComponentDesc* control =
        d.objects[static_cast<std::size_t>(camera)].findComponent("CameraControl");
    if (!control) {
        report(camera, "", "the main camera of a gameplay scene has no CameraControl");
        return;
    }
    const FieldValue* player = control->find("playerObj");
    // The order of the tests matters: front() needs a non-empty list, and std::get throws if the
    // value is not an ObjectLink. A missing field, an empty value, a value of another kind and a
    // null link all count as no player.
    const bool empty = !player || player->elements.empty() ||
                       !std::holds_alternative<ObjectLink>(player->elements.front()) ||
                       std::get<ObjectLink>(player->elements.front()).isNull();
    if (empty)
        report(camera, "playerObj",
               "CameraControl has no playerObj: the camera and the NPCs cannot find the player");
}

void registerCameraTypes() {
    // The static's initialiser runs on the first call only, so later calls add neither the type
    // nor the check again.
    static const bool registered = [] {
        TypeRegistry::instance().add<CameraControl>("CameraControl", &CameraControl::describe);
        addSceneCheck(checkCameraScene);
        return true;
    }();
    (void)registered;
}

}  // namespace game
