#!/usr/bin/env python3
"""Writes the "ChapterMenu" scene (assets/scenes/ChapterMenu.scene.json): the chapter menu, the
campaign's second front end, over the same guns as the campaign menu's store (the kit's twelve
weapons, in the weapons controller's order) and the same progress keys.

    tools/menu-scene/chapter_menu_scene.py [--check] [ASSETS_DIR]

--check exits 1 when the committed scene is not what this script makes.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import menu_scene as m  # noqa: E402  (shapes, the kit's weapons, the gun models, the writer)

M = "chapterMenu"  # the controller's object id
CHAPTERS = [  # (title, missions): the campaign's four episodes
    ("OPERATION DUST", 15),
    ("NIGHT RAID", 15),
    ("IRON COAST", 15),
    ("LAST STAND", 10),
]
LINKS = [
    ("PrivacyButton", "PRIVACY", "https://sortiegames.example/privacy"),
    ("RateButton", "RATE US", "https://play.google.com/store/apps/details?id=com.sortiegames.sortie"),
    ("MoreGamesButton", "MORE GAMES", "https://play.google.com/store/apps/developer?id=Sortie+Games"),
]


def bars(weapons):
    """Damage per shot and range against the best of the twelve; mobility from how fast the gun
    comes up and reloads; accuracy from its hip spread (the tightest fills the bar)."""
    most_damage = max(w["damage"] for w in weapons)
    longest = max(w["range"] for w in weapons)
    handling = [1.0 / (w["ready"] + w["reload"]) for w in weapons]
    tightest = min(w["spread"] for w in weapons)
    r = lambda v: round(v, 3)
    return [{"Damage": r(w["damage"] / most_damage), "Range": r(w["range"] / longest),
             "Mobility": r(h / max(handling)), "Accuracy": r(tightest / w["spread"])}
            for w, h in zip(weapons, handling)]


def notice(name, message, id):
    """A notice that shows itself on a canvas of its own and goes after two seconds."""
    return m.obj(name, [m.comp("Canvas", referenceResolution=[1280, 720], scaleMode="ScaleWithScreenSize",
                               sortingOrder=20),
                        m.comp("DestroyAfterSomeTime", Time=2)], [
        m.obj("Box", [m.rect(0, 0, 640, 160), m.image("#0B1118FA")], [
            m.label("Text", message, 30, 0, 0, 600, 60, m.GOLD)]),
    ], id=id, layer=5)


def build(assets):
    weapons = m.kit_weapons(assets)
    stats = bars(weapons)
    click = lambda op, *arg: m.calls((M, "MenuManager", op, *arg))

    main = m.panel("MenuPanel", "menuPanel", [
        m.label("Title", "SORTIE", 72, 0, -90, 800, 100, m.GOLD, ay=1),
        m.label("Subtitle", "Chapters", 28, 0, -160, 800, 40, ay=1),
        m.coin_balance("score0", -150, -40),
        m.label("Rank", "Lv. 0", 26, 150, -60, 200, 40, m.GOLD, "MiddleLeft", id="rank0", ax=0, ay=1),
        m.obj("RankBack", [m.rect(150, -95, 200, 10, 0, 1), m.image("#0B1118FF", raycastTarget=False)]),
        m.obj("RankBar", [m.rect(150, -95, 200, 10, 0, 1),
                          m.image(m.GOLD, fillMethod="Horizontal", fillAmount=0, raycastTarget=False)],
              id="rankBar0"),
        m.button("PlayButton", "PLAY", 0, 120, 420, 70, click("Menu_Mission"), color=m.GOLD, size=34,
                 caption_color=m.DARK),
        m.button("StoreButton", "WEAPON STORE", 0, 40, 420, 64, click("OpenWeaponStore")),
        m.button("SettingsButton", "SETTINGS", 0, -40, 420, 64, click("OpenSettings")),
        m.button("QuitButton", "QUIT", 0, -120, 420, 64, click("OpenQuitPanel")),
        *[m.button(n, c, 20 + i * 220, 30, 200, 44, click("OpenHyperLinks", url), size=18, ax=0, ay=0)
          for i, (n, c, url) in enumerate(LINKS)],
    ], color=None, active=True)

    mode = m.panel("ModePanel", "modePanel", [
        m.label("Title", "SELECT MODE", 44, 0, -70, 800, 60, m.GOLD, ay=1),
        m.button("CampaignButton", "CAMPAIGN", 0, 40, 420, 80, click("Campaign_Click"), color=m.GOLD,
                 caption_color=m.DARK, size=34),
        m.button("BackButton", "BACK", 110, 60, 180, 60, click("Back_from_Mode_Selection"), ax=0, ay=0),
    ])

    chapter_cards = []
    for n, (title, missions) in enumerate(CHAPTERS, start=1):
        chapter_cards.append(m.button(f"Chapter{n}Button", None, -450 + (n - 1) * 300, 10, 270, 300,
                                      click("Select_Chapter", n), children=[
            m.label("Name", f"CHAPTER {n}", 30, 0, 80, 240, 40, m.GOLD),
            m.label("Title", title, 20, 0, 40, 240, 30),
            m.label("Missions", f"{missions} MISSIONS", 16, 0, 0, 240, 24),
        ]))
    chapters = m.panel("ChapterPanel", "chapterPanel", [
        m.label("Title", "SELECT CHAPTER", 44, 0, -70, 800, 60, m.GOLD, ay=1),
        m.label("Rank", "Lv. 0", 26, -150, -60, 200, 40, m.GOLD, "MiddleRight", id="rank1", ax=1, ay=1),
        *chapter_cards,
        m.button("BackButton", "BACK", 110, 60, 180, 60, click("Back_from_Chapter_Selection"), ax=0, ay=0),
    ])

    # The mission panels: each chapter's buttons are the children of one parent; every button has
    # its highlight as child 0, its label as child 1 and its lock mark as child 2.
    mission_panels = []
    for n, (title, missions) in enumerate(CHAPTERS, start=1):
        buttons = []
        for j in range(missions):
            col, row = j % 5, j // 5
            buttons.append(m.button(f"Level{j + 1}", None, -360 + col * 180, 130 - row * 150, 150, 120,
                                    click("Select_Level", j + 1), interactable=False, children=[
                m.obj("Glow", [m.rect(0, 0, 166, 136), m.image("#F2A90066", raycastTarget=False)],
                      active=False),
                m.obj("Number", [m.rect(0, 10, 150, 60), m.text(str(j + 1), 44, m.LIGHT)]),
                m.mark("Lock", "LOCKED", 0, -38, 120, 28, "#8A2A2AFF", size=14, text_color=m.LIGHT),
            ]))
        mission_panels.append(m.panel(f"Chapter{n}Levels", f"levels{n}", [
            m.label("Title", f"CHAPTER {n}: {title}", 40, 0, -70, 900, 60, m.GOLD, ay=1),
            m.obj("Buttons", [m.stretch()], buttons, id=f"buttons{n}"),
        ], color=None))
    levels = m.panel("LevelPanel", "levelPanel", [
        *mission_panels,
        m.button("PlayButton", "PLAY NEXT", -170, 60, 280, 64, click("Start_Level"), color=m.GOLD,
                 caption_color=m.DARK, ax=1, ay=0),
        m.button("BackButton", "BACK", 110, 60, 180, 60, click("Back_from_Level_Selection"), ax=0, ay=0),
    ])

    gun_buttons = []
    for i, w in enumerate(weapons):
        b = m.button(f"Gun{i + 1}", None, 170, 300 - i * 52, 300, 46, click("GunClicked", i), ax=0,
                     children=[
            m.obj("Selected", [m.rect(0, 0, 308, 54), m.image("#F2A90055", raycastTarget=False)],
                  id=f"selected{i}", active=False),
            m.obj("Name", [m.rect(-40, 0, 200, 40), m.text(w["name"], 20, m.LIGHT, "MiddleLeft")]),
        ], id=f"gunButton{i}")
        # Every record's ownership key is its own gun index, so a purchase unlocks what it charged.
        b["components"].append(m.comp("GunSpecs", **stats[i], isUnlocked=(i == 0),
                                      SelectedImage=m.ref(f"selected{i}"), PriceForCoins=m.PRICES[i],
                                      GunBoughtStr=str(i)))
        gun_buttons.append(b)

    def bar(name, caption, y, id):
        return m.obj(name, [m.rect(-200, y, 380, 44, 1, 0.5)], [
            m.label("Caption", caption, 18, -120, 10, 140, 24, m.LIGHT, "MiddleLeft"),
            m.obj("Back", [m.rect(40, -8, 300, 14), m.image("#0B1118FF", raycastTarget=False)]),
            m.obj("Fill", [m.rect(40, -8, 300, 14),
                           m.image(m.GOLD, fillMethod="Horizontal", fillAmount=0, raycastTarget=False)], id=id),
        ])

    store = m.panel("WeaponPanel", "weaponPanel", [
        m.obj("ListBack", [m.comp("Rect", anchorMin=[0, 0], anchorMax=[0, 1], anchoredPosition=[170, 0],
                                  sizeDelta=[340, 0]), m.image(m.PANEL)]),
        m.obj("DetailsBack", [m.comp("Rect", anchorMin=[1, 0], anchorMax=[1, 1], anchoredPosition=[-210, 0],
                                     sizeDelta=[420, 0]), m.image(m.PANEL)]),
        m.label("Title", "WEAPON STORE", 36, 0, -40, 500, 50, m.GOLD, ay=1),
        m.label("Hint", "Drag the gun to turn it", 18, 0, 40, 400, 30, m.LIGHT, ay=0),
        *gun_buttons,
        m.coin_balance("score1", -150, -40),
        bar("Damage", "DAMAGE", 90, "damageImg"),
        bar("Range", "RANGE", 45, "rangeImg"),
        bar("Mobility", "MOBILITY", 0, "mobilityImg"),
        bar("Accuracy", "ACCURACY", -45, "accuracyImg"),
        m.label("PriceCaption", "PRICE", 20, -330, -110, 100, 34, m.LIGHT, "MiddleLeft", ax=1),
        m.label("Price", "", 30, -170, -110, 220, 40, m.GOLD, "MiddleRight", id="price", ax=1),
        m.mark("Lock", "LOCKED", -210, 150, 160, 34, "#8A2A2AFF", id="lockImage", size=16, text_color=m.LIGHT),
        m.button("BuyButton", "BUY", -210, -180, 300, 64, click("BuyThisGun"), id="buyButton", color=m.GOLD,
                 caption_color=m.DARK, ax=1),
        m.button("EquipButton", "EQUIP", -210, -260, 300, 64, click("EquipThisGun"), id="equipButton", ax=1),
        m.button("BackButton", "BACK", -110, 60, 180, 60, click("BackFromStore"), ax=1, ay=0),
    ], color=None)
    for child in store["children"]:
        if child.get("name") == "Lock":
            child["components"][0] = m.rect(-210, 150, 160, 34, 1, 0.5)

    settings = m.panel("SettingsPanel", "settingsPanel", [
        m.label("Title", "SETTINGS", 48, 0, -90, 800, 60, m.GOLD, ay=1),
        m.label("SoundCaption", "SOUND", 28, -150, 80, 260, 50, m.LIGHT, "MiddleLeft"),
        m.button("SoundOnButton", "ON", 60, 80, 140, 56, click("SoundOn")),
        m.button("SoundOffButton", "OFF", 220, 80, 140, 56, click("SoundOff")),
        m.obj("FrontEnd", [m.rect(0, 0, 560, 64)], [
            m.label("Caption", "MENU", 28, -150, 0, 260, 50, m.LIGHT, "MiddleLeft"),
            m.button("Button", None, 140, 0, 220, 56, m.calls(("frontEnd", "FrontEndSetting", "Toggle")),
                     children=[m.obj("State", [m.stretch(), m.text("CHAPTERS", 26, m.GOLD)], id="frontEndState")]),
        ]),
        m.button("AllSettingsButton", "ALL SETTINGS", 0, -90, 320, 56,
                 m.calls(("settingsScreen", "SettingsScreen", "Open"))),
        m.button("BackButton", "BACK", 0, 80, 220, 60, click("BackFromSettings"), ay=0),
    ])
    # Every setting and the controls (game/settings/SettingsScreen), over the settings panel.
    settings_screen = m.obj("SettingsScreen", [m.stretch(), m.comp("SettingsScreen", ClickSound=m.ref("clickSound"))],
                            id="settingsScreen")
    quit_panel = m.panel("QuitPanel", "quitPanel", [
        m.obj("Box", [m.rect(0, 0, 640, 280), m.image("#0B1118FA")], [
            m.label("Question", "Leave the game?", 36, 0, 60, 600, 60, m.GOLD),
            m.button("YesButton", "YES", -120, -60, 200, 64, click("YesQuit")),
            m.button("NoButton", "NO", 120, -60, 200, 64, click("CloseQuitPanel")),
        ]),
    ], color="#00000099")
    loading = m.panel("LoadingPanel", "loading", [
        m.label("Label", "Loading mission...", 32, 0, 40, 600, 50),
        m.obj("BarBack", [m.rect(0, -20, 600, 24), m.image("#2C3A48FF")]),
        m.obj("Bar", [m.rect(0, -20, 600, 24), m.image(m.GOLD, fillMethod="Horizontal", fillAmount=0)],
              id="loadingBar"),
    ], color="#101820F0")

    canvas = m.obj("Canvas", [m.comp("Canvas", referenceResolution=[1280, 720], scaleMode="ScaleWithScreenSize")],
                   [main, mode, chapters, levels, store, settings, settings_screen, quit_panel, loading],
                   layer=5)

    previews = [m.obj(w["name"], children=m.gun_model(w), active=False, id=f"model{i}")
                for i, w in enumerate(weapons)]
    preview_root = m.obj("GunPreview", [m.comp("BoxCollider", size=[1.6, 0.7, 0.6], isTrigger=True),
                                        m.comp("MouseDragRotate", rotationSpeed=4)],
                         previews, id="gunsModel", active=False, position=[0.05, 0.05, 0], rotation=[0, 20, 0])
    camera = m.obj("Main Camera", [m.comp("Camera", fieldOfView=40, nearClip=0.1, farClip=50)],
                   tag="MainCamera", position=[0, 0, -3.2])
    templates = m.obj("Templates", children=[
        m.obj("ClickSound", [m.comp("AudioSource", clip="audio/ui_click.wav", volume=1, spatialBlend=0,
                                    playOnAwake=True), m.comp("OneShotSound", timeout=5)], id="clickSound"),
        notice("NoCashScreen", "Not enough coins", "noCash"),
        notice("NoInternetScreen", "No internet connection", "noInternet"),
    ], active=False)

    ids = lambda prefix, count: [m.ref(f"{prefix}{i}") for i in range(count)]
    fields = {
        "MenuPanel": m.ref("menuPanel"), "ModePanel": m.ref("modePanel"),
        "ChapterPanel": m.ref("chapterPanel"), "LevelPanel": m.ref("levelPanel"),
        "WeaponPanel": m.ref("weaponPanel"), "SettingsPanel": m.ref("settingsPanel"),
        "QuitPanel": m.ref("quitPanel"), "LoadingPanel": m.ref("loading"),
        "LoadingImage": m.ref("loadingBar"), "ClickSound": m.ref("clickSound"),
    }
    for n, (_, missions) in enumerate(CHAPTERS, start=1):
        # The arrays come with their lengths; start-up fills them from the parent's children.
        fields[f"Episode{n}_Level_Panel"] = m.ref(f"levels{n}")
        fields[f"Parent_of_Button_{n}"] = m.ref(f"buttons{n}")
        for kind in ("Buttons", "Locks", "Selected_Glows"):
            fields[f"Episode_{n}_{kind}"] = [None] * missions
    fields.update({
        "Score_Texts": ids("score", 2),
        "Level_Rank_Texts": ids("rank", 2),
        "Level_Rank_Images": ids("rankBar", 1),
        "NoInternetScreen": m.ref("noInternet"),
        "NoCashScreen": m.ref("noCash"),
        "GunsModelObject": m.ref("gunsModel"),
        "Guns": ids("model", 12),
        "GunsBtns": ids("gunButton", 12),
        "DamageImg": m.ref("damageImg"), "RangeImg": m.ref("rangeImg"),
        "MobilityImg": m.ref("mobilityImg"), "AccuracyImg": m.ref("accuracyImg"),
        "PriceText": m.ref("price"), "BuyButton": m.ref("buyButton"),
        "EquipButton": m.ref("equipButton"), "LockImage": m.ref("lockImage"),
    })
    controller = m.obj("ChapterMenu", [m.comp("MenuManager", **fields)], id=M)
    front_end = m.obj("FrontEnd", [m.comp("FrontEndSetting", StateText=m.ref("frontEndState"))], id="frontEnd")
    music = m.obj("Music", [m.comp("AudioSource", clip="audio/menu_music_loop.wav", volume=0.5, spatialBlend=0,
                                   playOnAwake=True, loop=True)])
    return {"scene": "ChapterMenu",
            "objects": [templates, controller, front_end, music, camera, preview_root, canvas]}


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    assets = Path(rest[0]) if rest else Path(__file__).resolve().parents[2] / "assets"
    out = assets / "scenes" / "ChapterMenu.scene.json"
    scene = m.dump(build(assets)) + "\n"
    if check:
        if not out.exists() or out.read_text() != scene:
            print(f"chapter_menu_scene: {out} is out of date; run tools/menu-scene/chapter_menu_scene.py",
                  file=sys.stderr)
            return 1
        return 0
    tmp = out.with_suffix(".tmp")
    tmp.write_text(scene)
    tmp.replace(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
