#include "kit/player/RigExtras.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "kit/player/InputControl.h"
#include "kit/player/KitLinks.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace kit {

using namespace engine;

void WorldRecenter::Update() {
    const Vec3 p = transform().position();
    if (p.x * p.x + p.z * p.z > threshold * threshold) recenter();
}

void WorldRecenter::recenter() {
    const Vec3 p = transform().position();
    const Vec3 shift{-p.x, 0.0f, -p.z};
    for (GameObject* root : world().rootsInOrder())
        root->transform().setPosition(root->transform().position() + shift);
    lastRecenterTime = Time::time();
    ++recenterCount;
}

void PlayerCharacter::Start() {
    if (!model) model = &gameObject();
    if (Behaviour* cc = cameraController()) {
        if (auto* obj = fieldOf<Ref<GameObject>>(*cc, "PlayerCharacterObj")) *obj = &gameObject();
        // The component field is typed on the controller's side: set it only when it is ours.
        if (const TypeInfo* info = cc->typeInfo())
            if (const FieldInfo* f = info->field("PlayerCharacterComponent"))
                if (f->kind == FieldKind::ComponentRef && f->refType == typeid(PlayerCharacter))
                    *static_cast<Ref<PlayerCharacter>*>(f->address(*cc)) = this;
    }
}

void PlayerCharacter::Update() {
    const bool third = cameraFlag("thirdPersonActive");
    if (third != modelVisible && model.get() != &gameObject()) model->setActive(third);
    if (!third && modelVisible) tpSwitchTime = Time::time();
    modelVisible = third;

    if (!player_) player_ = world().find(kPlayerObject);
    PlayerBody* body = player_ ? player_->getComponent<PlayerBody>() : nullptr;
    PlayerWeapons* pw = body ? body->weapons() : nullptr;
    WeaponBehavior* w = pw ? pw->current() : nullptr;
    const float now = Time::time();
    constantLooking = (body && body->zoomed) || (w && now < w->lastFireTime + lookHoldTime);
    if (Behaviour* cc = cameraController())
        if (bool* v = fieldOf<bool>(*cc, "constantLooking")) *v = constantLooking;
}

void PlayerMover::Start() {
    if (Behaviour* cc = cameraController()) {
        if (auto* obj = fieldOf<Ref<GameObject>>(*cc, "PlayerCharacterObj")) characterObj = *obj;
        if (auto* obj = fieldOf<Ref<GameObject>>(*cc, "weaponObj")) weaponObj = *obj;
    }
}

void PlayerMover::OnTriggerEnter(Collider& other) {
    if (onTrigger && other.gameObject().compareTag(kPlayerTag) &&
        other.gameObject().getComponent<PlayerWalker>())
        MovePlayer();
}

void PlayerMover::MovePlayer() {
    GameObject* player = world().find(kPlayerObject);
    if (!player || !destination) return;
    player->transform().setPosition(destination->position());
    if (auto* walker = player->getComponent<PlayerWalker>()) {
        walker->velocity = Vec3{0.0f};
        if (walker->mouseLook) walker->mouseLook->yaw = destination->eulerAngles().y;
    }
    movedAt = Time::time();
    if (Behaviour* cc = cameraController())
        if (float* t = fieldOf<float>(*cc, "movingTime")) *t = movedAt;
}

}  // namespace kit
