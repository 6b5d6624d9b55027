/*
 * Makes the kit's components known to the engine's type registry by name. One call registers the
 * engine's world types, sets the default layers for navigation, registers the NPC types, and then
 * adds the player, weapon, effect and enemy components one after another. Each entry ties a string
 * to a member pointer: field() exposes data and op() a method that can be called by name. The
 * compiler checks the pointer but not the string, so a wrong string shows up only when something
 * looks it up. Settings and running state are registered in the same way.
 */
#include "kit/KitTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSceneBake.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/runtime/WorldServices.h"
#include "kit/KitLayers.h"
#include "kit/enemy/CoverPoint.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/enemy/Soldier.h"
#include "kit/npc/NpcTypes.h"
#include "kit/player/CameraAnims.h"
#include "kit/player/Effects.h"
#include "kit/player/GunSway.h"
#include "kit/player/InputControl.h"
#include "kit/player/Ironsights.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/RigExtras.h"
#include "kit/player/WaterZone.h"
#include "kit/player/WeaponBehavior.h"

namespace kit {

using namespace engine;

// Call this before anything looks up a kit type by name. Repeated calls are harmless: the work is
// done on the first one and later calls return at once. A new kit component needs its own add()
// here, or in registerNpcKitTypes() if it belongs to the NPC set.
void registerKitTypes() {
    // The flag lives as long as the process and is shared by every caller. It is a plain bool
    // without a lock, so calls belong on one thread.
    static bool done = false;
    if (done) return;
    // Set before the work rather than after it, so a call made from inside one of the
    // registrations below would return instead of adding the types a second time.
    done = true;
    // The engine components the kit's prefabs carry (colliders, agents, sources, cameras).
    registerWorldTypes();
    // Navigation meshes cover the level's fixed geometry, not props on other layers.
    setDefaultNavWalkableLayers(layers::kLevelGeometry);
    // This is the same registry that registerSettingsTypes() adds to. The names are written
    // without the kit namespace, so they have to differ from those of the game's components as
    // well.
    TypeRegistry& r = TypeRegistry::instance();
    // The NPC kit keeps its list in a function of its own. Soldier, EnemyHealth, HitBox and
    // CoverPoint come from the enemy headers and are added further down instead.
    registerNpcKitTypes();

    // Fields only, no operations: this component is reached by reading and writing its values.
    // Fire has separate press, hold and release fields, while most other controls have just a
    // press or a hold, so check which form exists before relying on one.
    r.add<InputControl>("InputControl", [](TypeBuilder<InputControl>& b) {
        b.field("readDevices", &InputControl::readDevices)
            .field("moveX", &InputControl::moveX)
            .field("moveY", &InputControl::moveY)
            .field("lookX", &InputControl::lookX)
            .field("lookY", &InputControl::lookY)
            .field("scroll", &InputControl::scroll)
            .field("firePress", &InputControl::firePress)
            .field("fireHold", &InputControl::fireHold)
            .field("fireRelease", &InputControl::fireRelease)
            .field("zoomHold", &InputControl::zoomHold)
            .field("reloadPress", &InputControl::reloadPress)
            .field("usePress", &InputControl::usePress)
            .field("jumpPress", &InputControl::jumpPress)
            .field("jumpHold", &InputControl::jumpHold)
            .field("crouchPress", &InputControl::crouchPress)
            .field("pronePress", &InputControl::pronePress)
            .field("sprintHold", &InputControl::sprintHold)
            .field("leanLeftHold", &InputControl::leanLeftHold)
            .field("leanRightHold", &InputControl::leanRightHold)
            .field("grenadePress", &InputControl::grenadePress)
            .field("grenadeHold", &InputControl::grenadeHold)
            .field("meleePress", &InputControl::meleePress)
            .field("toggleCameraPress", &InputControl::toggleCameraPress)
            .field("toggleCameraHold", &InputControl::toggleCameraHold)
            .field("pausePress", &InputControl::pausePress)
            .field("selectWeapon", &InputControl::selectWeapon);
    });

    // The settings reach this type too: once the player has chosen a look sensitivity,
    // SettingsApplier overwrites the sensitivity field, when a scene comes in and when the
    // settings change. Until then the scene's own value stands.
    r.add<MouseLook>("MouseLook", [](TypeBuilder<MouseLook>& b) {
        b.field("sensitivity", &MouseLook::sensitivity)
            .field("minPitch", &MouseLook::minPitch)
            .field("maxPitch", &MouseLook::maxPitch)
            .field("recoilRecovery", &MouseLook::recoilRecovery)
            .field("input", &MouseLook::input)
            .field("playerObj", &MouseLook::playerObj)
            .field("yaw", &MouseLook::yaw)
            .field("pitch", &MouseLook::pitch)
            .field("horizontalDelta", &MouseLook::horizontalDelta)
            .field("verticalDelta", &MouseLook::verticalDelta)
            .field("recoilX", &MouseLook::recoilX)
            .field("recoilY", &MouseLook::recoilY)
            .field("lastMovedTime", &MouseLook::lastMovedTime)
            .field("yawRotation", &MouseLook::yawRotation)
            .field("pitchRotation", &MouseLook::pitchRotation)
            .field("originalRotation", &MouseLook::originalRotation)
            .field("thirdPerson", &MouseLook::thirdPerson)
            .field("idleOrbit", &MouseLook::idleOrbit);
    });

    // Tuning values and running state share one list. damage, fireRate and reloadTime sit beside
    // bulletsLeft, reloading and lastFireTime, so a name being registered does not mean it is
    // meant to be set up in a scene.
    r.add<WeaponBehavior>("WeaponBehavior", [](TypeBuilder<WeaponBehavior>& b) {
        // The three operations at the end of this chain have names of their own, apart from the
        // fields: Reload is the method, while reloadTime, reloadSound and reloadEndTime are data.
        // Code that binds to the weapon by name must use the capitalised form.
        b.field("category", &WeaponBehavior::category)
            .field("haveWeapon", &WeaponBehavior::haveWeapon)
            .field("damage", &WeaponBehavior::damage)
            .field("fireRate", &WeaponBehavior::fireRate)
            .field("automatic", &WeaponBehavior::automatic)
            .field("projectileCount", &WeaponBehavior::projectileCount)
            .field("bulletsPerClip", &WeaponBehavior::bulletsPerClip)
            .field("bulletsLeft", &WeaponBehavior::bulletsLeft)
            .field("ammo", &WeaponBehavior::ammo)
            .field("reloadTime", &WeaponBehavior::reloadTime)
            .field("spread", &WeaponBehavior::spread)
            .field("aimSpread", &WeaponBehavior::aimSpread)
            .field("moveSpreadMultiplier", &WeaponBehavior::moveSpreadMultiplier)
            .field("range", &WeaponBehavior::range)
            .field("recoilPitch", &WeaponBehavior::recoilPitch)
            .field("recoilYaw", &WeaponBehavior::recoilYaw)
            .field("readyTime", &WeaponBehavior::readyTime)
            .field("scopeAimFirstPerson", &WeaponBehavior::scopeAimFirstPerson)
            .field("silentShots", &WeaponBehavior::silentShots)
            .field("meleeDamage", &WeaponBehavior::meleeDamage)
            .field("meleeRange", &WeaponBehavior::meleeRange)
            .field("meleeDuration", &WeaponBehavior::meleeDuration)
            .field("hitMask", &WeaponBehavior::hitMask)
            .field("muzzleFlash", &WeaponBehavior::muzzleFlash)
            .field("impactEffect", &WeaponBehavior::impactEffect)
            .field("projectile", &WeaponBehavior::projectile)
            .field("throwSpeed", &WeaponBehavior::throwSpeed)
            .field("fireSound", &WeaponBehavior::fireSound)
            .field("reloadSound", &WeaponBehavior::reloadSound)
            .field("emptySound", &WeaponBehavior::emptySound)
            .field("shootStartTime", &WeaponBehavior::shootStartTime)
            .field("releaseTime", &WeaponBehavior::releaseTime)
            .field("lastFireTime", &WeaponBehavior::lastFireTime)
            .field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay)
            .field("reloading", &WeaponBehavior::reloading)
            .field("reloadEndTime", &WeaponBehavior::reloadEndTime)
            .field("shotsFired", &WeaponBehavior::shotsFired)
            .field("hitsLanded", &WeaponBehavior::hitsLanded)
            .field("hitEffect", &WeaponBehavior::hitEffect)
            .op("Fire", &WeaponBehavior::Fire)
            .op("Reload", &WeaponBehavior::Reload)
            .op("Melee", &WeaponBehavior::Melee);
    });

    // Operations are bound by type name as well as by their own name, as the buttons of
    // SettingsScreen do. A binding to SelectWeapon or GiveWeapon must therefore name PlayerWeapons
    // and not WeaponBehavior, which has no such operation.
    r.add<PlayerWeapons>("PlayerWeapons", [](TypeBuilder<PlayerWeapons>& b) {
        b.field("weaponOrder", &PlayerWeapons::weaponOrder)
            .field("grenadeWeapon", &PlayerWeapons::grenadeWeapon)
            .field("playerObj", &PlayerWeapons::playerObj)
            .field("throwDuration", &PlayerWeapons::throwDuration)
            .field("firstWeapon", &PlayerWeapons::firstWeapon)
            .field("currentWeapon", &PlayerWeapons::currentWeapon)
            .field("switchTime", &PlayerWeapons::switchTime)
            .field("offhandThrowActive", &PlayerWeapons::offhandThrowActive)
            .field("offhandThrowTime", &PlayerWeapons::offhandThrowTime)
            .op("SelectWeapon", &PlayerWeapons::SelectWeapon)
            .op("GiveWeapon", &PlayerWeapons::GiveWeapon)
            .op("GiveSlot3", &PlayerWeapons::GiveSlot3)
            .op("ThrowGrenade", &PlayerWeapons::ThrowGrenade);
    });

    // No operations here, only fields. The standing, crouched and prone stances each register a
    // height and a MidPos, while swimming and down register a MidPos alone. A new stance with its
    // own capsule height needs both entries.
    r.add<PlayerWalker>("PlayerWalker", [](TypeBuilder<PlayerWalker>& b) {
        b.field("walkSpeed", &PlayerWalker::walkSpeed)
            .field("sprintSpeed", &PlayerWalker::sprintSpeed)
            .field("crouchSpeed", &PlayerWalker::crouchSpeed)
            .field("proneSpeed", &PlayerWalker::proneSpeed)
            .field("swimSpeed", &PlayerWalker::swimSpeed)
            .field("aimSpeedMultiplier", &PlayerWalker::aimSpeedMultiplier)
            .field("acceleration", &PlayerWalker::acceleration)
            .field("airControl", &PlayerWalker::airControl)
            .field("jumpSpeed", &PlayerWalker::jumpSpeed)
            .field("gravity", &PlayerWalker::gravity)
            .field("maxFallSpeed", &PlayerWalker::maxFallSpeed)
            .field("standHeight", &PlayerWalker::standHeight)
            .field("crouchHeight", &PlayerWalker::crouchHeight)
            .field("proneHeight", &PlayerWalker::proneHeight)
            .field("standMidPos", &PlayerWalker::standMidPos)
            .field("crouchMidPos", &PlayerWalker::crouchMidPos)
            .field("proneMidPos", &PlayerWalker::proneMidPos)
            .field("swimMidPos", &PlayerWalker::swimMidPos)
            .field("downMidPos", &PlayerWalker::downMidPos)
            .field("camDampSpeed", &PlayerWalker::camDampSpeed)
            .field("leanDistance", &PlayerWalker::leanDistance)
            .field("leanSpeed", &PlayerWalker::leanSpeed)
            .field("mainObj", &PlayerWalker::mainObj)
            .field("capsule", &PlayerWalker::capsule)
            .field("leanObj", &PlayerWalker::leanObj)
            .field("leanCol", &PlayerWalker::leanCol)
            .field("bodyCol", &PlayerWalker::bodyCol)
            .field("mouseLook", &PlayerWalker::mouseLook)
            .field("grounded", &PlayerWalker::grounded)
            .field("jumping", &PlayerWalker::jumping)
            .field("falling", &PlayerWalker::falling)
            .field("fallingDistance", &PlayerWalker::fallingDistance)
            .field("landed", &PlayerWalker::landed)
            .field("lastLandTime", &PlayerWalker::lastLandTime)
            .field("crouched", &PlayerWalker::crouched)
            .field("prone", &PlayerWalker::prone)
            .field("sprintActive", &PlayerWalker::sprintActive)
            .field("swimming", &PlayerWalker::swimming)
            .field("inWater", &PlayerWalker::inWater)
            .field("moving", &PlayerWalker::moving)
            .field("inputX", &PlayerWalker::inputX)
            .field("inputY", &PlayerWalker::inputY)
            .field("leanAmt", &PlayerWalker::leanAmt)
            .field("leanPos", &PlayerWalker::leanPos)
            .field("midPos", &PlayerWalker::midPos)
            .field("dropTime", &PlayerWalker::dropTime)
            .field("velocity", &PlayerWalker::velocity)
            .field("inputLocked", &PlayerWalker::inputLocked);
    });

    // ApplyDamage is registered here and again on EnemyHealth. The two are separate methods on
    // separate types, so the type name in a binding decides which one runs, and a change to one
    // does not carry over to the other.
    r.add<PlayerBody>("PlayerBody", [](TypeBuilder<PlayerBody>& b) {
        b.field("hitPoints", &PlayerBody::hitPoints)
            .field("maxHitPoints", &PlayerBody::maxHitPoints)
            .field("weaponObj", &PlayerBody::weaponObj)
            .field("zoomed", &PlayerBody::zoomed)
            .field("detachFromRoot", &PlayerBody::detachFromRoot)
            .field("gameType", &PlayerBody::gameType)
            .field("useRange", &PlayerBody::useRange)
            .field("useMask", &PlayerBody::useMask)
            .field("fallDamageThreshold", &PlayerBody::fallDamageThreshold)
            .field("fallDamagePerMetre", &PlayerBody::fallDamagePerMetre)
            .field("invulnerable", &PlayerBody::invulnerable)
            .field("dead", &PlayerBody::dead)
            .field("lastDamageTime", &PlayerBody::lastDamageTime)
            .field("lastDamageFrom", &PlayerBody::lastDamageFrom)
            .field("useHitObject", &PlayerBody::useHitObject)
            .field("useHitPoint", &PlayerBody::useHitPoint)
            .field("autoFireShots", &PlayerBody::autoFireShots)
            .op("ApplyDamage", &PlayerBody::ApplyDamage)
            .op("HealPlayer", &PlayerBody::HealPlayer);
    });

    // The roll amounts are split by situation: walking and sprinting for strafing; normal, slow
    // motion and underwater for looking. The return speed has a normal and an underwater entry.
    // Adding a situation means adding each value it needs, since nothing here derives one from
    // another.
    r.add<Ironsights>("Ironsights", [](TypeBuilder<Ironsights>& b) {
        b.field("camPositionBobAmt", &Ironsights::camPositionBobAmt)
            .field("camAngleBobAmt", &Ironsights::camAngleBobAmt)
            .field("walkStrafeRoll", &Ironsights::walkStrafeRoll)
            .field("sprintStrafeRoll", &Ironsights::sprintStrafeRoll)
            .field("lookRoll", &Ironsights::lookRoll)
            .field("slowMoLookRoll", &Ironsights::slowMoLookRoll)
            .field("underwaterLookRoll", &Ironsights::underwaterLookRoll)
            .field("rollReturnSpeed", &Ironsights::rollReturnSpeed)
            .field("underwaterRollReturnSpeed", &Ironsights::underwaterRollReturnSpeed)
            .field("weaponObj", &Ironsights::weaponObj)
            .field("hipPosition", &Ironsights::hipPosition)
            .field("aimPosition", &Ironsights::aimPosition)
            .field("sprintOffset", &Ironsights::sprintOffset)
            .field("aimSpeed", &Ironsights::aimSpeed)
            .field("sideScale", &Ironsights::sideScale)
            .field("raiseScale", &Ironsights::raiseScale)
            .field("side", &Ironsights::side)
            .field("raise", &Ironsights::raise)
            .field("jumpAmt", &Ironsights::jumpAmt)
            .field("aimBlend", &Ironsights::aimBlend);
    });

    // This type holds its own mouseLook and input references, and MouseLook has an input field of
    // its own too. They are separate registrations, so setting one leaves the others unchanged.
    r.add<GunSway>("GunSway", [](TypeBuilder<GunSway>& b) {
        b.field("swayAmount", &GunSway::swayAmount)
            .field("maxSway", &GunSway::maxSway)
            .field("smoothSpeed", &GunSway::smoothSpeed)
            .field("strafeRoll", &GunSway::strafeRoll)
            .field("mouseLook", &GunSway::mouseLook)
            .field("input", &GunSway::input)
            .field("localSide", &GunSway::localSide)
            .field("localRaise", &GunSway::localRaise)
            .field("localRoll", &GunSway::localRoll);
    });

    // The bob has three speeds, for walking, sprinting and crouching, and one bobReturnSpeed.
    // There is no entry for prone, although PlayerWalker registers that stance.
    r.add<CameraAnims>("CameraAnims", [](TypeBuilder<CameraAnims>& b) {
        b.field("walkBobSpeed", &CameraAnims::walkBobSpeed)
            .field("sprintBobSpeed", &CameraAnims::sprintBobSpeed)
            .field("crouchBobSpeed", &CameraAnims::crouchBobSpeed)
            .field("bobReturnSpeed", &CameraAnims::bobReturnSpeed)
            .field("landKick", &CameraAnims::landKick)
            .field("walker", &CameraAnims::walker)
            .field("animPosition", &CameraAnims::animPosition)
            .field("animAngles", &CameraAnims::animAngles)
            .field("bobPhase", &CameraAnims::bobPhase);
    });

    // Has a walker field just as CameraAnims does, but each is a member of its own type. A rig
    // that carries both components has two references to fill in.
    r.add<CameraFollow>("CameraFollow", [](TypeBuilder<CameraFollow>& b) {
        b.field("walker", &CameraFollow::walker)
            .field("eyeSmoothing", &CameraFollow::eyeSmoothing)
            .field("eyeHeight", &CameraFollow::eyeHeight)
            .field("eyeVelocity", &CameraFollow::eyeVelocity);
    });

    // playerInside and viewUnderwater are registered beside surfaceOffset, so the zone's state can
    // be looked up by name as well as its setup. PlayerWalker has inWater and swimming fields of
    // its own, which are separate values.
    r.add<WaterZone>("WaterZone", [](TypeBuilder<WaterZone>& b) {
        b.field("surfaceOffset", &WaterZone::surfaceOffset)
            .field("viewUnderwater", &WaterZone::viewUnderwater)
            .field("playerInside", &WaterZone::playerInside);
    });

    // No operation is registered, so a recentre cannot be requested by name through this entry.
    // What can be looked up is the threshold, the time of the last recentre and the count.
    r.add<WorldRecenter>("WorldRecenter", [](TypeBuilder<WorldRecenter>& b) {
        b.field("threshold", &WorldRecenter::threshold)
            .field("lastRecenterTime", &WorldRecenter::lastRecenterTime)
            .field("recenterCount", &WorldRecenter::recenterCount);
    });

    // Fields only. modelVisible is a registered value separate from model, so code that looks up
    // the wrong one of these similar names gets a different member without any compile error.
    r.add<PlayerCharacter>("PlayerCharacter", [](TypeBuilder<PlayerCharacter>& b) {
        b.field("model", &PlayerCharacter::model)
            .field("turnSpeed", &PlayerCharacter::turnSpeed)
            .field("lookHoldTime", &PlayerCharacter::lookHoldTime)
            .field("showDelay", &PlayerCharacter::showDelay)
            .field("tpSwitchTime", &PlayerCharacter::tpSwitchTime)
            .field("constantLooking", &PlayerCharacter::constantLooking)
            .field("modelVisible", &PlayerCharacter::modelVisible)
            .field("facing", &PlayerCharacter::facing);
    });

    // MovePlayer is the one entry here that can be called by name. The character is described by
    // two fields, characterObj and characterComponent, and registering them does not keep them in
    // agreement.
    r.add<PlayerMover>("PlayerMover", [](TypeBuilder<PlayerMover>& b) {
        b.field("destination", &PlayerMover::destination)
            .field("onTrigger", &PlayerMover::onTrigger)
            .field("characterObj", &PlayerMover::characterObj)
            .field("characterComponent", &PlayerMover::characterComponent)
            .field("weaponObj", &PlayerMover::weaponObj)
            .field("movedAt", &PlayerMover::movedAt)
            .op("MovePlayer", &PlayerMover::MovePlayer);
    });

    // Plain data: a lifetime and the scale at each end. With no operation registered, an effect
    // cannot be started or ended by name through this entry.
    r.add<EffectLifetime>("EffectLifetime", [](TypeBuilder<EffectLifetime>& b) {
        b.field("lifetime", &EffectLifetime::lifetime)
            .field("startScale", &EffectLifetime::startScale)
            .field("endScale", &EffectLifetime::endScale);
    });

    // The registered operation is "Explode" with a capital, while the method is explode(). Callers
    // by name must use the string, and renaming the method needs no change to them as long as the
    // string stays.
    r.add<ThrownGrenade>("ThrownGrenade", [](TypeBuilder<ThrownGrenade>& b) {
        b.field("fuseTime", &ThrownGrenade::fuseTime)
            .field("radius", &ThrownGrenade::radius)
            .field("damage", &ThrownGrenade::damage)
            .field("gravity", &ThrownGrenade::gravity)
            .field("bounce", &ThrownGrenade::bounce)
            .field("collisionRadius", &ThrownGrenade::collisionRadius)
            .field("explosionEffect", &ThrownGrenade::explosionEffect)
            .field("velocity", &ThrownGrenade::velocity)
            .field("exploded", &ThrownGrenade::exploded)
            .op("Explode", &ThrownGrenade::explode);
    });

    // deathCalls is registered next to dead, so the number of calls can be checked as well as the
    // flag. That matters because kit::DeathHandler expects one report per death: each call counts
    // a kill.
    r.add<EnemyHealth>("EnemyHealth", [](TypeBuilder<EnemyHealth>& b) {
        b.field("hitPoints", &EnemyHealth::hitPoints)
            .field("maxHitPoints", &EnemyHealth::maxHitPoints)
            .field("dropTime", &EnemyHealth::dropTime)
            .field("body", &EnemyHealth::body)
            .field("dead", &EnemyHealth::dead)
            .field("deathCalls", &EnemyHealth::deathCalls)
            .field("lastHitTime", &EnemyHealth::lastHitTime)
            .field("lastAttackerPos", &EnemyHealth::lastAttackerPos)
            .op("ApplyDamage", &EnemyHealth::ApplyDamage);
    });

    // Holds no hit points of its own: it registers a damage multiplier, a headshot template and an
    // owner. hitPoints is registered on EnemyHealth and PlayerBody. No ApplyDamage operation is
    // registered under this name, so a binding cannot aim one at a hit box.
    r.add<HitBox>("HitBox", [](TypeBuilder<HitBox>& b) {
        b.field("damageMultiplier", &HitBox::damageMultiplier)
            .field("headshotTemplate", &HitBox::headshotTemplate)
            .field("owner", &HitBox::owner);
    });

    // searchMask is a layer mask. KitLayers.h fixes the NPC search value as 1 + 1024 + 2048 + 8192
    // + 1048576 = 1059841, for layers 0, 10, 11, 13 and 20, and a static_assert there stops the
    // build if the named layers no longer add up to it. Renumbering a layer therefore also means
    // updating the masks stored in scenes.
    r.add<Soldier>("Soldier", [](TypeBuilder<Soldier>& b) {
        // fieldOfView here belongs to the soldier and is unrelated to the camera field of the same
        // name that SettingsApplier changes. Further down, state goes through enumField() with the
        // names Idle, Alert and Dead, so a state added to the enum needs its name added to that
        // list too.
        b.field("sightRange", &Soldier::sightRange)
            .field("fieldOfView", &Soldier::fieldOfView)
            .field("hearingRange", &Soldier::hearingRange)
            .field("eyeHeight", &Soldier::eyeHeight)
            .field("reactionTime", &Soldier::reactionTime)
            .field("burstSize", &Soldier::burstSize)
            .field("shotInterval", &Soldier::shotInterval)
            .field("burstPause", &Soldier::burstPause)
            .field("shotDamage", &Soldier::shotDamage)
            .field("inaccuracy", &Soldier::inaccuracy)
            .field("turnSpeed", &Soldier::turnSpeed)
            .field("walkSpeed", &Soldier::walkSpeed)
            .field("runSpeed", &Soldier::runSpeed)
            .field("preferredDistance", &Soldier::preferredDistance)
            .field("repathInterval", &Soldier::repathInterval)
            .field("forgetTime", &Soldier::forgetTime)
            .field("thinkInterval", &Soldier::thinkInterval)
            .field("searchMask", &Soldier::searchMask)
            .field("useCover", &Soldier::useCover)
            .field("coverSearchRadius", &Soldier::coverSearchRadius)
            .field("hideTime", &Soldier::hideTime)
            .field("peekTime", &Soldier::peekTime)
            .field("crouchDepth", &Soldier::crouchDepth)
            .field("model", &Soldier::model)
            .field("muzzle", &Soldier::muzzle)
            .field("muzzleFlash", &Soldier::muzzleFlash)
            .field("fireSound", &Soldier::fireSound)
            .enumField("state", &Soldier::state, {"Idle", "Alert", "Dead"})
            .field("targetVisible", &Soldier::targetVisible)
            .field("heardPlayer", &Soldier::heardPlayer)
            .field("lastKnownPlayerPos", &Soldier::lastKnownPlayerPos)
            .field("lastSeenTime", &Soldier::lastSeenTime)
            .field("firstSeenTime", &Soldier::firstSeenTime)
            .field("shotsFired", &Soldier::shotsFired)
            .field("shotsHit", &Soldier::shotsHit)
            .field("inCover", &Soldier::inCover)
            .field("peeking", &Soldier::peeking)
            .field("coverMoves", &Soldier::coverMoves);
    });

    // occupant is registered along with the offset, so a cover point's current holder can be
    // looked up by name. Soldier keeps its own inCover and peeking flags, which are separate
    // fields that registration does not tie to this one.
    r.add<CoverPoint>("CoverPoint", [](TypeBuilder<CoverPoint>& b) {
        b.field("peekOffset", &CoverPoint::peekOffset).field("occupant", &CoverPoint::occupant);
    });
}

}  // namespace kit
