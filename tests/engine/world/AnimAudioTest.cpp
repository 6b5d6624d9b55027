// Animator components stepping with game time; audio sources, the listener volume and
// self-removing one-shot sounds on the recording backend.

#include <gtest/gtest.h>

#include "engine/anim/AnimatorComponent.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OneShotSound.h"
#include "tests/engine/world/WorldTestFixture.h"

namespace engine::worldtest {
namespace {

constexpr const char* kClick = "audio/ui_click.wav";  // 0.045 s

TEST_F(WorldTest, AnimatorFollowsItsParametersAndHoldsAtTimeScaleZero) {
    AnimatorComponent& animator = object("Npc").addComponent<AnimatorComponent>();
    animator.controller = "anim/npc.controller.json";
    EXPECT_EQ(animator.currentStateName(), "idle");

    animator.setInteger("AnimState", 2);
    step();
    EXPECT_EQ(animator.currentStateName(), "run");
    step(5);
    const float running = animator.normalizedTime();
    EXPECT_GT(running, 0.0f);

    world().time().timeScale = 0.0f;
    step(30);
    EXPECT_EQ(animator.normalizedTime(), running);
    world().time().timeScale = 1.0f;

    animator.setTrigger("Attack");
    step();
    EXPECT_EQ(animator.currentStateName(), "attack");
    step(40);  // the 0.6 s one-shot plays out and returns to the running state
    EXPECT_EQ(animator.currentStateName(), "run");

    // A disabled animator keeps its state and does not advance.
    animator.setEnabled(false);
    const float held = animator.normalizedTime();
    step(10);
    EXPECT_EQ(animator.normalizedTime(), held);
}

TEST_F(WorldTest, SourcePlaysOnEnableWithItsSettingsAndStopsWhenDisabled) {
    AudioSystem& sound = AudioService::of(world())->system();
    GameObject& go = object("Speaker", {2, 0, 0});
    go.setActive(false);
    AudioSource& source = go.addComponent<AudioSource>();
    source.clip = kClick;
    source.volume = 0.5f;
    go.setActive(true);  // first activation: play on awake
    ASSERT_EQ(sound.plays().size(), 1u);
    EXPECT_EQ(sound.plays()[0].clip, "ui_click");
    EXPECT_FLOAT_EQ(sound.plays()[0].volume, 0.5f);
    EXPECT_TRUE(source.isPlaying());

    source.setEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    source.play();  // a disabled source does not play
    EXPECT_EQ(sound.plays().size(), 1u);
    source.setEnabled(true);
    EXPECT_EQ(sound.plays().size(), 2u);

    // Added at run time, set up afterwards, played later (as NPCs make their voices).
    AudioSource& voice = go.addComponent<AudioSource>();
    voice.playOnAwake = false;
    voice.spatialBlend = 1.0f;
    voice.rolloffMode = RolloffMode::Linear;
    voice.maxDistance = 10.0f;
    EXPECT_EQ(sound.plays().size(), 2u);
    voice.playOneShot(kClick, 0.7f);
    ASSERT_EQ(sound.plays().size(), 3u);
    EXPECT_FLOAT_EQ(sound.plays()[2].spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(sound.plays()[2].volumeScale, 0.7f);
    EXPECT_EQ(sound.plays()[2].position, Vec3(2, 0, 0));
}

TEST_F(WorldTest, ListenerVolumeMutesEverythingAndOutlivesTheScene) {
    AudioSystem& sound = AudioService::of(world())->system();
    AudioSource& a = object("A").addComponent<AudioSource>();
    a.clip = kClick;  // played on awake before the clip was set: nothing yet
    AudioListener::setVolume(0.0f);
    a.play();
    ASSERT_EQ(sound.plays().size(), 1u);
    EXPECT_FLOAT_EQ(sound.plays()[0].effectiveGain, 0.0f);

    world().unloadScene();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
    AudioSource& b = object("B").addComponent<AudioSource>();
    b.clip = kClick;
    b.play();
    ASSERT_EQ(sound.plays().size(), 2u);
    EXPECT_FLOAT_EQ(sound.plays()[1].effectiveGain, 0.0f);

    AudioListener::setVolume(1.0f);
    b.play();
    EXPECT_FLOAT_EQ(sound.plays()[2].effectiveGain, 1.0f);
}

TEST_F(WorldTest, ListenerFollowsTheFirstEnabledListener) {
    AudioSystem& sound = AudioService::of(world())->system();
    object("Ears", {3, 0, 0}).addComponent<AudioListener>();
    AudioListener& second = object("Other", {-3, 0, 0}).addComponent<AudioListener>();
    step();
    EXPECT_EQ(sound.listenerPosition(), Vec3(3, 0, 0));
    world().find("Ears")->setActive(false);
    step();
    EXPECT_EQ(sound.listenerPosition(), Vec3(-3, 0, 0));
    second.transform().setPosition({-3, 0, 4});
    step();
    EXPECT_EQ(sound.listenerPosition(), Vec3(-3, 0, 4));
}

TEST_F(WorldTest, OneShotSoundRemovesItsObjectOnceSilent) {
    AudioSystem& sound = AudioService::of(world())->system();
    GameObject& click = world().createUnborn("ClickSound");  // a template, as scenes supply it
    click.addComponent<AudioSource>().clip = kClick;
    click.addComponent<OneShotSound>();

    Ref<GameObject> copy(&instantiate(click));
    step(2);
    EXPECT_TRUE(copy);  // 0.033 s in: still sounding
    step(4);
    EXPECT_FALSE(copy);
    EXPECT_EQ(sound.plays().size(), 1u);  // played once, not again at Start

    // A looping sound goes at the timeout; so does one whose clip is missing (at once).
    click.getComponent<AudioSource>()->loop = true;
    click.getComponent<OneShotSound>()->timeout = 0.1f;
    Ref<GameObject> looping(&instantiate(click));
    step(4);
    EXPECT_TRUE(looping);
    step(4);
    EXPECT_FALSE(looping);
}

}  // namespace
}  // namespace engine::worldtest
