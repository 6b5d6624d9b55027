#!/usr/bin/env python3
"""Writes the "Menu" scene (assets/scenes/Menu.scene.json) from the tables below and the kit's
player rig, so the store's twelve guns are always the kit's twelve weapons, in the weapons
controller's order, with stat bars made from their real figures.

    tools/menu-scene/menu_scene.py [--check] [ASSETS_DIR]

--check exits 1 when the committed scene is not what this script makes.
"""

import json
import math
import sys
from pathlib import Path

# ---- content

# Prices in coins, by gun index (index 0 is owned from the start). A mission pays 1000 per
# kill plus 1000, so the cheaper guns take one or two missions and the best a good part of an
# episode.
PRICES = [0, 7500, 5000, 10000, 14000, 28000, 4000, 2500, 20000, 45000, 22000, 8000]

LOADING_TIPS = [
    "Headshots pay 200 coins on top of the kill. Aim high.",
    "Every coin you pick up in a mission is worth 100 more at the end.",
    "Reload behind cover: an empty clip in the open is how soldiers fall.",
    "Finish five missions of an episode to open the next one.",
    "Come back every day: the daily reward grows as the week goes on.",
    "Bought a gun? Equip it in the store before you leave, or you start with the old one.",
    "Grenades clear a room. Every mission starts with a full belt.",
]

# Daily rewards, in claim order: what each card says.
DAILY_REWARDS = ["5,000 COINS", "RIFLE", "15,000 COINS", "RIFLE", "20,000 COINS", "PISTOL", "MINIGUN"]
DAILY_WAIT_MS = 86_400_000  # one day

EPISODES = [  # (title, missions)
    ("OPERATION DUST", 15),
    ("NIGHT RAID", 15),
    ("IRON COAST", 15),
    ("LAST STAND", 10),
]

LINKS = {
    "PrivacyPolicyLink": "https://sortiegames.example/privacy",
    "RateUsLink": "https://play.google.com/store/apps/details?id=com.sortiegames.sortie",
    "MoreGamesLink": "https://play.google.com/store/apps/developer?id=Sortie+Games",
}

GOLD = "#F2A900FF"
LIGHT = "#D0D6DCFF"
DARK = "#101820FF"
PANEL = "#18222CF2"
BUTTON = "#2C3A48FF"

# ---- the kit's weapons


def kit_weapons(assets):
    rig = json.loads((assets / "prefabs/kit/PlayerRig.prefab.json").read_text())
    by_id, order = {}, []

    def walk(node):
        if "id" in node:
            by_id[node["id"]] = node
        for c in node.get("components", []):
            if c.get("type") == "PlayerWeapons":
                order.extend(r["ref"] for r in c["fields"]["weaponOrder"])
        for child in node.get("children", []):
            walk(child)

    walk(rig["prefab"])
    weapons = []
    for ref in order:
        node = by_id[ref]
        w = next(c["fields"] for c in node["components"] if c["type"] == "WeaponBehavior")
        weapons.append({"name": node["name"], "type": w["category"], "damage": w["damage"],
                        "fireRate": w["fireRate"], "clip": w["bulletsPerClip"],
                        "reload": w["reloadTime"], "range": w.get("range", 300),
                        "spread": w.get("spread", 2.0), "ready": w.get("readyTime", 0.5)})
    if len(weapons) != 12:
        sys.exit(f"menu_scene: the kit has {len(weapons)} weapons, the store shows 12")
    return weapons


def stat_bars(weapons):
    """Each bar is the gun's figure against the best of the twelve: damage per shot, shots per
    second, magazine size, and reload speed (the fastest reload fills the bar)."""
    most_damage = max(w["damage"] for w in weapons)
    fastest = max(1.0 / w["fireRate"] for w in weapons)
    biggest = max(w["clip"] for w in weapons)
    quickest = min(w["reload"] for w in weapons)
    r = lambda v: round(v, 3)
    return ([r(w["damage"] / most_damage) for w in weapons],
            [r((1.0 / w["fireRate"]) / fastest) for w in weapons],
            [r(w["clip"] / biggest) for w in weapons],
            [r(quickest / w["reload"]) for w in weapons])


# ---- scene file shapes


def ref(i):
    return {"ref": i}


def obj(name, components=(), children=(), id=None, active=True, **extra):
    o = {}
    if id:
        o["id"] = id
    o["name"] = name
    if not active:
        o["active"] = False
    o.update(extra)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type, **fields):
    c = {"type": type}
    if fields:
        c["fields"] = fields
    return c


def rect(x, y, w, h, ax=0.5, ay=0.5):
    return comp("Rect", anchorMin=[ax, ay], anchorMax=[ax, ay], anchoredPosition=[x, y],
                sizeDelta=[w, h])


def stretch():
    return comp("Rect", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])


def image(color, **fields):
    return comp("Image", color=color, **fields)


def text(value, size, color=LIGHT, align="MiddleCenter"):
    return comp("Text", text=value, fontSize=size, color=color, alignment=align)


def label(name, value, size, x, y, w, h, color=LIGHT, align="MiddleCenter", id=None, ax=0.5, ay=0.5,
          active=True):
    return obj(name, [rect(x, y, w, h, ax, ay), text(value, size, color, align)], id=id, active=active)


def calls(*bindings):
    out = []
    for target, component, operation, *arg in bindings:
        b = {"target": ref(target), "component": component, "operation": operation}
        if arg:
            b["arg"] = arg[0]
        out.append(b)
    return out


def button(name, caption, x, y, w, h, onclick, id=None, color=BUTTON, size=28, interactable=True,
           children=(), ax=0.5, ay=0.5, caption_color=LIGHT):
    fields = {"onClick": onclick}
    if not interactable:
        fields["interactable"] = False
    kids = []
    if caption:
        kids.append(obj("Label", [stretch(), text(caption, size, caption_color)]))
    kids.extend(children)
    return obj(name, [rect(x, y, w, h, ax, ay), image(color), comp("Button", **fields)], kids, id=id)


def mark(name, caption, x, y, w, h, color, id=None, active=True, size=18, text_color=DARK, ax=0.5):
    return obj(name, [rect(x, y, w, h, ax), image(color, raycastTarget=False)],
               [obj("Label", [stretch(), text(caption, size, text_color)])], id=id, active=active)


def panel(name, id, children, color=PANEL, active=False):
    comps = [stretch()]
    if color:
        comps.append(image(color))
    return obj(name, comps, children, id=id, active=active)


def coin_balance(id, x, y, ax=1, ay=1):
    return obj("Coins", [rect(x, y, 260, 50, ax, ay), image("#00000066", raycastTarget=False)], [
        label("Icon", "COINS", 18, -80, 0, 90, 40, GOLD),
        label("Amount", "0", 28, 40, 0, 150, 40, GOLD, "MiddleRight", id=id),
    ])


# ---- the menu


def build(assets):
    weapons = kit_weapons(assets)
    damage, fire_rate, clip, reload = stat_bars(weapons)
    M = "menu"  # the controller's object id

    # Main menu.
    menu_buttons = [
        ("CampaignButton", "CAMPAIGN", 95, "CampaignButton"),
        ("StoreButton", "WEAPON STORE", 25, "OpenShop"),
        ("TalentsButton", "TALENTS", -45, "OpenTalents"),
        ("DailyRewardButton", "DAILY REWARD", -115, "OpenDailyReward"),
        ("SettingsButton", "SETTINGS", -185, "OpenSettings"),
        ("ExitButton", "EXIT", -255, "OpenExitPanel"),
    ]
    main = panel("MenuPanel", "menuPanel", [
        label("Title", "SORTIE", 72, 0, -60, 800, 90, GOLD, ay=1),
        coin_balance("coins0", -150, -40),
        button("PlayButton", "CONTINUE", 0, 170, 420, 66, calls((M, "MenuScr", "ContinueCampaign")),
               color=GOLD, size=34, caption_color=DARK),
        *[button(n, c, 0, y, 420, 58, calls((M, "MenuScr", op))) for n, c, y, op in menu_buttons],
        button("PrivacyButton", "PRIVACY POLICY", 135, 30, 230, 44,
               calls((M, "MenuScr", "OpenHyperLink", "Privacy")), size=18, ax=0, ay=0),
        button("RateButton", "RATE US", 340, 30, 160, 44,
               calls((M, "MenuScr", "OpenHyperLink", "Rate")), size=18, ax=0, ay=0),
        button("MoreGamesButton", "MORE GAMES", 520, 30, 180, 44,
               calls((M, "MenuScr", "OpenHyperLink", "More")), size=18, ax=0, ay=0),
        button("SniperGameButton", "PLAY OUR SNIPER GAME", -170, 30, 300, 44,
               calls((M, "MenuScr", "OpenSniperGameLink")), size=18, ax=1, ay=0),
    ], color="#18222CFF", active=True)

    # Episode selection: episode 1 is always open, 2 to 4 are supplied locked.
    episode_cards = []
    for n, (title, missions) in enumerate(EPISODES, start=1):
        x = -450 + (n - 1) * 300
        kids = [
            label("Name", f"EPISODE {n}", 28, 0, 90, 240, 40, GOLD),
            label("Title", title, 20, 0, 55, 240, 30),
            label("Missions", f"{missions} MISSIONS", 16, 0, 25, 240, 24),
            obj("CircleBack", [rect(0, -50, 200, 16), image("#0B1118FF", raycastTarget=False)]),
            obj("Circle", [rect(0, -50, 200, 16),
                           image(GOLD, fillMethod="Radial", fillAmount=0, raycastTarget=False)],
                id=f"circle{n}"),
            label("Percentage", "0", 24, -10, -90, 80, 30, LIGHT, "MiddleRight", id=f"percent{n}"),
            label("PercentSign", "%", 24, 45, -90, 30, 30, LIGHT, "MiddleLeft"),
        ]
        if n > 1:
            kids.append(mark("Lock", "LOCKED: 5 MISSIONS OF EPISODE %d" % (n - 1), 0, -135,
                             250, 34, "#8A2A2AFF", id=f"episodeLock{n}", size=12, text_color=LIGHT))
        episode_cards.append(button(f"Episode{n}Button", None, x, 10, 270, 320,
                                    calls((M, "MenuScr", "SelectEpisode", n - 1)),
                                    id=f"episodeButton{n}", interactable=(n == 1), children=kids))
    selection = panel("EpisodeSelectionPanel", "episodeSelection", [
        label("Title", "SELECT EPISODE", 44, 0, -70, 800, 60, GOLD, ay=1),
        coin_balance("coins1", -150, -40),
        *episode_cards,
        button("BackButton", "BACK", 110, 60, 180, 60, calls((M, "MenuScr", "BackFromEpisodeSelection")),
               ax=0, ay=0),
    ])

    # One mission panel per episode, over the selection panel.
    mission_panels = []
    for n, (title, missions) in enumerate(EPISODES, start=1):
        buttons = []
        for j in range(missions):
            col, row = j % 5, j // 5
            x, y = -360 + col * 180, 130 - row * 150
            buttons.append(button(
                f"Mission{j + 1}", None, x, y, 150, 120,
                calls((M, "MenuScr", "SelectLevel", j), (M, "MenuScr", "SelectEpisodeName", f"Episode{n}")),
                id=f"e{n}m{j}", interactable=False, children=[
                    obj("Glow", [rect(0, 0, 166, 136), image("#F2A90066", raycastTarget=False)],
                        id=f"e{n}g{j}", active=False),
                    obj("Number", [rect(0, 10, 150, 60), text(str(j + 1), 44, LIGHT)]),
                    mark("Lock", "LOCKED", 0, -38, 120, 28, "#8A2A2AFF", id=f"e{n}l{j}", size=14,
                         text_color=LIGHT),
                ]))
        mission_panels.append(panel(f"Episode{n}Missions", f"missions{n}", [
            label("Title", f"EPISODE {n}: {title}", 40, 0, -70, 900, 60, GOLD, ay=1),
            *buttons,
            button("BackButton", "BACK", 110, 60, 180, 60,
                   calls((M, "MenuScr", "BackFromLevelSelectionOfEpisode")), ax=0, ay=0),
        ]))

    # The weapon store: the list on the left, the preview in the middle (the panel has no
    # backdrop there, so presses reach the model), the details on the right.
    gun_buttons = []
    for i, w in enumerate(weapons):
        y = 300 - i * 52
        gun_buttons.append(button(f"Gun{i + 1}", None, 20, y - 360, 300, 46,
                                  calls((M, "MenuScr", "OpenGun", i)), ax=0, ay=0.5, children=[
            obj("Name", [rect(-40, 0, 200, 40), text(w["name"], 20, LIGHT, "MiddleLeft")]),
            mark("Lock", "LOCKED", 100, 0, 80, 26, "#8A2A2AFF", id=f"gunLock{i}", active=(i != 0),
                 size=12, text_color=LIGHT),
            mark("Equipped", "EQUIPPED", 100, 0, 80, 26, "#3FBF4FFF", id=f"equipped{i}",
                 active=(i == 0), size=12),
        ]))
        gun_buttons[-1]["components"][0]["fields"]["anchoredPosition"] = [170, y]
        gun_buttons[-1]["components"][0]["fields"]["anchorMin"] = [0, 0.5]
        gun_buttons[-1]["components"][0]["fields"]["anchorMax"] = [0, 0.5]

    def bar(name, caption, y, id):
        return obj(name, [rect(-200, y, 380, 44, 1, 0.5)], [
            label("Caption", caption, 18, -120, 10, 140, 24, LIGHT, "MiddleLeft"),
            obj("Back", [rect(40, -8, 260, 14), image("#0B1118FF", raycastTarget=False)]),
            obj("Fill", [rect(40, -8, 260, 14),
                         image(GOLD, fillMethod="Horizontal", fillAmount=0, raycastTarget=False)], id=id),
        ])

    icons = [("AssaultIcon", "ASSAULT", "assaultIcon"), ("SniperIcon", "SNIPER", "sniperIcon"),
             ("PistolIcon", "PISTOL", "pistolIcon"), ("MiniGunIcon", "HEAVY", "miniGunIcon")]
    store = panel("ShopPanel", "shopPanel", [
        obj("ListBack", [comp("Rect", anchorMin=[0, 0], anchorMax=[0, 1], anchoredPosition=[170, 0],
                              sizeDelta=[340, 0]), image(PANEL)]),
        obj("DetailsBack", [comp("Rect", anchorMin=[1, 0], anchorMax=[1, 1], anchoredPosition=[-210, 0],
                                 sizeDelta=[420, 0]), image(PANEL)]),
        label("Title", "WEAPON STORE", 36, 0, -40, 500, 50, GOLD, ay=1),
        label("Hint", "Drag the gun to turn it", 18, 0, 40, 400, 30, LIGHT, ay=0),
        *gun_buttons,
        coin_balance("coins2", -150, -40),
        label("GunName", weapons[0]["name"], 34, -200, 190, 380, 50, GOLD, id="gunName", ax=1),
        label("GunType", weapons[0]["type"], 22, -260, 145, 260, 30, LIGHT, "MiddleLeft", id="gunType", ax=1),
        *[mark(n, c, -90, 145, 110, 30, GOLD, id=i, active=(c == "ASSAULT"), size=14, ax=1)
          for n, c, i in icons],
        bar("Damage", "DAMAGE", 90, "damageBar"),
        bar("FireRate", "FIRE RATE", 45, "fireRateBar"),
        bar("Magazine", "MAGAZINE", 0, "clipBar"),
        bar("Reload", "RELOAD", -45, "reloadBar"),
        label("PriceCaption", "PRICE", 20, -330, -110, 100, 34, LIGHT, "MiddleLeft", ax=1),
        label("Price", "", 30, -170, -110, 220, 40, GOLD, "MiddleRight", id="price", ax=1),
        button("BuyButton", "BUY", -210, -175, 300, 60, calls((M, "MenuScr", "BuyGunForCoins")),
               id="buyButton", color=GOLD, caption_color=DARK, ax=1),
        button("EquipButton", "EQUIP", -210, -175, 300, 60, calls((M, "MenuScr", "EquipGun")),
               id="equipButton", ax=1),
        button("BackButton", "BACK", -110, 60, 180, 60, calls((M, "MenuScr", "BackFromShop")), ax=1, ay=0),
    ], color=None)

    talents = panel("TalentPanel", "talentPanel", [
        label("Title", "TALENTS", 48, 0, -90, 800, 60, GOLD, ay=1),
        coin_balance("coins3", -150, -40),
        label("About", "Each upgrade costs 1,000 coins and grants the next talent of the cycle:\n"
              "health, coins, magazine, power, damage, reloading.", 22, 0, 60, 900, 90),
        button("UpgradeButton", "UPGRADE  (1,000 COINS)", 0, -60, 460, 70,
               calls((M, "MenuScr", "TalentWork")), color=GOLD, caption_color=DARK),
        button("BackButton", "BACK", 110, 60, 180, 60, calls((M, "MenuScr", "CloseTalents")), ax=0, ay=0),
        obj("TalentRewardPanel", [rect(0, 0, 640, 260), image("#0B1118FA")], [
            label("Title", "TALENT UPGRADED", 32, 0, 80, 600, 44, GOLD),
            label("Text", "", 26, 0, 10, 600, 60, id="talentText"),
            obj("OkButton", [rect(0, -80, 200, 60), image(BUTTON),
                             comp("Button", onClick=calls(("talentReward", "PanelCloser", "Close")))],
                [obj("Label", [stretch(), text("OK", 28)])]),
        ], id="talentReward", active=False),
    ])
    talents["children"][-1]["components"].append(comp("PanelCloser", Panel=ref("talentReward")))

    cards = []
    for i, what in enumerate(DAILY_REWARDS):
        x = -540 + i * 180
        cards.append(obj(f"Day{i + 1}", [rect(x, 20, 160, 230), image(BUTTON),
                                          comp("Button", interactable=False,
                                               onClick=calls((M, "DailyRewardSystem", "RewardClick")))], [
            label("Day", f"DAY {i + 1}", 24, 0, 80, 150, 34, GOLD),
            label("Reward", what, 18, 0, 20, 150, 60),
            mark("Claim", "CLAIM", 0, -60, 130, 40, GOLD, id=f"get{i}", active=False, size=20),
            mark("Received", "RECEIVED", 0, -60, 130, 40, "#3FBF4FFF", id=f"received{i}", active=False,
                 size=18),
        ], id=f"reward{i}"))
    daily = panel("DailyRewardPanel", "dailyPanel", [
        label("Title", "DAILY REWARD", 48, 0, -90, 800, 60, GOLD, ay=1),
        label("Next", "NEXT REWARD", 20, 0, -150, 400, 30, ay=1),
        label("Timer", "READY", 34, 0, -190, 400, 44, GOLD, id="rewardTimer", ay=1),
        *cards,
        button("CloseButton", "CLOSE", 0, 80, 220, 60, calls((M, "MenuScr", "CloseDailyReward")), ay=0),
    ])

    def setting(name, caption, y, op, id):
        return obj(name, [rect(0, y, 560, 64)], [
            label("Caption", caption, 28, -150, 0, 260, 50, LIGHT, "MiddleLeft"),
            button("Button", None, 170, 0, 160, 56, calls(("settings", "MenuSettings", op)), children=[
                obj("State", [stretch(), text("ON", 28, GOLD)], id=id)]),
        ])

    settings = panel("SettingsPanel", "settingsPanel", [
        label("Title", "SETTINGS", 48, 0, -90, 800, 60, GOLD, ay=1),
        setting("Music", "MUSIC", 160, "SetMusic", "musicState"),
        setting("Sound", "SOUND", 90, "SetSound", "soundState"),
        setting("AutoFire", "AUTO FIRE", 20, "AutoFireWork", "autoFireState"),
        # Which menu the game starts in: this one or the chapter menu (a setting of our own).
        obj("FrontEnd", [rect(0, -50, 560, 64)], [
            label("Caption", "MENU", 28, -150, 0, 260, 50, LIGHT, "MiddleLeft"),
            button("Button", None, 170, 0, 160, 56, calls(("frontEnd", "FrontEndSetting", "Toggle")),
                   children=[obj("State", [stretch(), text("CAMPAIGN", 22, GOLD)], id="frontEndState")]),
        ]),
        obj("Sensitivity", [rect(0, -120, 560, 64)], [
            label("Caption", "SENSITIVITY", 28, -150, 0, 260, 50, LIGHT, "MiddleLeft"),
            obj("Slider", [rect(170, 0, 240, 36), image("#2B3A48E6"),
                           comp("Slider", minValue=0.5, maxValue=10, value=2,
                                onValueChanged=calls(("settings", "MenuSettings", "SetSensitivity")))],
                id="sensitivitySlider"),
        ]),
        button("AllSettingsButton", "ALL SETTINGS", 0, -195, 320, 56,
               calls(("settingsScreen", "SettingsScreen", "Open"))),
        button("CloseButton", "CLOSE", 0, 80, 220, 60, calls((M, "MenuScr", "CloseSettings")), ay=0),
    ])
    # Every setting and the controls; it builds its own rows (game/settings/SettingsScreen).
    settings_screen = obj("SettingsScreen", [stretch(), comp("SettingsScreen", ClickSound=ref("clickSound"))],
                          id="settingsScreen")

    exit_panel = panel("ExitPanel", "exitPanel", [
        obj("Box", [rect(0, 0, 640, 280), image("#0B1118FA")], [
            label("Question", "Leave the game?", 36, 0, 60, 600, 60, GOLD),
            button("YesButton", "YES", -120, -60, 200, 64, calls((M, "MenuScr", "QuitGame"))),
            button("NoButton", "NO", 120, -60, 200, 64, calls((M, "MenuScr", "CloseExitPanel"))),
        ]),
    ], color="#00000099")

    loading = panel("LoadingPanel", "loading", [
        label("Label", "Loading mission...", 32, 0, 40, 600, 50),
        obj("BarBack", [rect(0, -20, 600, 24), image("#2C3A48FF")]),
        obj("Bar", [rect(0, -20, 600, 24), image(GOLD, fillMethod="Horizontal", fillAmount=0)],
            id="loadingBar"),
        label("Tip", "", 22, 0, -90, 900, 60, id="tip"),
        mark("NoInternet", "NO INTERNET", -110, -40, 180, 36, "#8A2A2AFF", id="noInternet", active=False,
             size=16, text_color=LIGHT),
    ], color="#101820F0")
    loading["children"][-1]["components"][0] = rect(-110, 40, 180, 36, 1, 0)

    canvas = obj("Canvas", [comp("Canvas", referenceResolution=[1280, 720], scaleMode="ScaleWithScreenSize")],
                 [main, selection, *mission_panels, store, talents, daily, settings, settings_screen,
                  exit_panel, loading],
                 layer=5)

    # The 3D preview: a camera looking along +z at the guns, each a few boxes, under one root that
    # a drag turns. The root's handle is a trigger: it is picked but not drawn.
    previews = []
    for i, w in enumerate(weapons):
        previews.append(obj(w["name"], children=gun_model(w), active=(i == 0), id=f"model{i}"))
    preview_root = obj("GunPreview", [comp("BoxCollider", size=[1.6, 0.7, 0.6], isTrigger=True),
                                      comp("MouseDragRotate", rotationSpeed=4)],
                       previews, id="gunObject", active=False, position=[-0.25, 0.05, 0],
                       rotation=[0, 20, 0])
    camera = obj("Main Camera", [comp("Camera", fieldOfView=40, nearClip=0.1, farClip=50)],
                 tag="MainCamera", position=[0, 0, -3.6])

    templates = obj("Templates", children=[
        obj("ClickSound", [comp("AudioSource", clip="audio/ui_click.wav", volume=1, spatialBlend=0,
                                playOnAwake=True), comp("OneShotSound", timeout=5)], id="clickSound"),
    ], active=False)
    music = obj("Music", [comp("AudioSource", clip="audio/menu_music_loop.wav", volume=0.5, spatialBlend=0,
                               playOnAwake=True, loop=True)], id="music")

    def ids(prefix, count):
        return [ref(f"{prefix}{i}") for i in range(count)]

    fields = {
        "MenuPanel": ref("menuPanel"),
        "EpisodeSelectionPanel": ref("episodeSelection"),
        "ShopPanel": ref("shopPanel"),
        "TalentPanel": ref("talentPanel"),
        "DailyRewardPanel": ref("dailyPanel"),
        "SettingsPanel": ref("settingsPanel"),
        "LoadingPanel": ref("loading"),
        "LoadingImage": ref("loadingBar"),
        "LoadingAdICon": ref("noInternet"),
        "ExitPanel": ref("exitPanel"),
        "LoadingTipsText": ref("tip"),
        "LoadingTips": LOADING_TIPS,
        "LevelSelectionPanels": ids("missions", 5)[1:],
        "ClickSound": ref("clickSound"),
        "ScoreTexts": ids("coins", 4),
        "GunObject": ref("gunObject"),
        "Guns": ids("model", 12),
        "GunLockImages": ids("gunLock", 12),
        "EquippedImages": ids("equipped", 12),
        "GunPricesForCoins": PRICES,
        "GunType": [w["type"] for w in weapons],
        "GunName": [w["name"] for w in weapons],
        "GunNameText": ref("gunName"),
        "WeaponTypeText": ref("gunType"),
        "GunPriceTextForCoins": ref("price"),
        "AssaultTypeImage": ref("assaultIcon"),
        "SniperTypeImage": ref("sniperIcon"),
        "PistolTypeImage": ref("pistolIcon"),
        "MiniGunTypeImage": ref("miniGunIcon"),
        "DamageImage": ref("damageBar"),
        "FireRateImage": ref("fireRateBar"),
        "ClipSizeImage": ref("clipBar"),
        "ReloadTimeImage": ref("reloadBar"),
        "DamageValues": damage,
        "FireRateValues": fire_rate,
        "ClipSizeValues": clip,
        "ReloadTimeValues": reload,
        "ButtonOfCoinBuy": ref("buyButton"),
        "ButtonEquip": ref("equipButton"),
    }
    for n, (_, missions) in enumerate(EPISODES, start=1):
        fields[f"LevelButtonsOfEpisode{n}"] = ids(f"e{n}m", missions)
        fields[f"LocksOfEpisode{n}"] = ids(f"e{n}l", missions)
        fields[f"GlowsOfEpisode{n}"] = ids(f"e{n}g", missions)
        if n > 1:
            fields[f"Episode{n}Button"] = ref(f"episodeButton{n}")
            fields[f"Episode{n}Lock"] = ref(f"episodeLock{n}")
        fields[f"CompletedCircleOfEpisode{n}"] = ref(f"circle{n}")
        fields[f"CompletedPercentageTextOfEpisode{n}"] = ref(f"percent{n}")
    fields.update(LINKS)
    fields["TalentRewardPanel"] = ref("talentReward")
    fields["TalentRewardText"] = ref("talentText")

    controller = obj("Menu", [
        comp("MenuScr", **fields),
        comp("DailyRewardSystem", RewardTimer=ref("rewardTimer"), RewardButton=ids("reward", 7),
             GetButtons=ids("get", 7), ReceivedImages=ids("received", 7), WaitForSeconds=DAILY_WAIT_MS),
    ], id=M)
    front_end = obj("FrontEnd", [comp("FrontEndSetting", StateText=ref("frontEndState"))], id="frontEnd")
    settings_obj = obj("Settings", [comp("MenuSettings", Music=ref("music"), MusicText=ref("musicState"),
                                         SoundText=ref("soundState"), AutoFireText=ref("autoFireState"),
                                         SensitivitySlider=ref("sensitivitySlider"))],
                       id="settings")
    return {"scene": "Menu", "objects": [templates, controller, settings_obj, front_end, music, camera, preview_root,
                                         canvas]}


def box(name, size, position):
    return obj(name, [comp("BoxCollider", size=size)], position=position)


def gun_model(w):
    """A few boxes in the gun's shape, about its real length, along +x."""
    kind = w["type"]
    if kind == "Pistol":
        return [box("Slide", [0.32, 0.06, 0.05], [0.02, 0.05, 0]),
                box("Grip", [0.07, 0.16, 0.045], [-0.08, -0.05, 0]),
                box("Barrel", [0.06, 0.03, 0.03], [0.21, 0.06, 0])]
    if kind == "MiniGun":
        heavy = w["clip"] >= 200
        parts = [box("Body", [0.5, 0.2, 0.18], [-0.1, 0, 0]),
                 box("Handle", [0.16, 0.06, 0.05], [-0.05, 0.15, 0]),
                 box("Ammo", [0.16, 0.18, 0.16], [-0.05, -0.18, 0])]
        if heavy:
            for k, (y, z) in enumerate([(0.04, 0.04), (0.04, -0.04), (-0.04, 0.04), (-0.04, -0.04)]):
                parts.append(box(f"Barrel{k + 1}", [0.7, 0.03, 0.03], [0.5, y, z]))
        else:
            parts += [box("Barrel", [0.55, 0.04, 0.04], [0.42, 0.03, 0]),
                      box("Stock", [0.28, 0.1, 0.05], [-0.48, -0.02, 0])]
        return parts
    length = 1.25 if kind == "Sniper" else 0.9
    parts = [box("Receiver", [0.42, 0.1, 0.06], [0, 0, 0]),
             box("Barrel", [length * 0.5, 0.035, 0.035], [0.21 + length * 0.25, 0.02, 0]),
             box("Stock", [0.3, 0.11, 0.05], [-0.36, -0.02, 0]),
             box("Grip", [0.06, 0.14, 0.04], [-0.1, -0.11, 0]),
             box("Magazine", [0.07, 0.16, 0.04], [0.08, -0.12, 0])]
    if kind == "Sniper":
        parts.append(box("Scope", [0.3, 0.06, 0.06], [0.02, 0.1, 0]))
    return parts


# ---- writing

def dump(value, indent=0):
    """Two-space JSON; anything that fits in 100 columns stays on one line."""
    pad = "  " * indent
    if isinstance(value, (dict, list)):
        flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
        if len(flat) + len(pad) + 30 <= 100:
            return flat
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = [f'{pad}  {json.dumps(k)}: {dump(v, indent + 1)}' for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
            return "[" + ", ".join(number(v) for v in value) + "]"
        if not value:
            return "[]"
        items = [f"{pad}  {dump(v, indent + 1)}" for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    if isinstance(value, float):
        return number(value)
    return json.dumps(value, ensure_ascii=False)


def number(v):
    if isinstance(v, float) and v.is_integer() and not math.isinf(v):
        return str(int(v))
    return json.dumps(v)


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    assets = Path(rest[0]) if rest else Path(__file__).resolve().parents[2] / "assets"
    out = assets / "scenes" / "Menu.scene.json"
    scene = dump(build(assets)) + "\n"
    if check:
        if not out.exists() or out.read_text() != scene:
            print(f"menu_scene: {out} is out of date; run tools/menu-scene/menu_scene.py", file=sys.stderr)
            return 1
        return 0
    tmp = out.with_suffix(".tmp")
    tmp.write_text(scene)
    tmp.replace(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
