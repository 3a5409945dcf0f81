"""The book's catalogue, in one place: what each pad class does, which end
actions each recitation clip has, the heading clips, which activity stands on
which page and the pages with a role of their own. The compiler writes all of
it into the library (see pad_data and page_roles); the app's code reads it
from there and keeps only the behaviour.

A clip's number of segments is not kept here: it is the number of items of
the page source that fills the clip.
"""

# End actions of a recitation clip, by the class that runs them.
PLAIN, SILENT, SILENT_STOP_LAST, GUARDED = (
    "PlainLoopClip", "SilencingLoopClip", "SilencingStopLastClip", "AlifClip")

CLIPS = {
    "aadama_snd": SILENT, "aadan_snd": PLAIN, "ai_sndsco": SILENT_STOP_LAST,
    "aina_snd": SILENT, "alif_ta_qaf_sound_mc": PLAIN, "aufi_snd": SILENT,
    "auuu_indic": SILENT_STOP_LAST, "bababa_snd": SILENT, "bababa_snd2": SILENT,
    "bababa_snd3": SILENT, "beaayatihi_snd": SILENT_STOP_LAST, "DAL_JAAL_RAA_SND": PLAIN,
    "darasa_snd": SILENT, "deeni_snd": SILENT, "eebeeindi": SILENT_STOP_LAST,
    "fa_sound_mc": PLAIN, "hamza_kahada_zair_snd": SILENT, "harunu_snd": SILENT,
    "haza_snd": SILENT, "IBILI_snd": SILENT, "iebadi_snd": SILENT, "ilafisnd": SILENT,
    "intamunjeru_snd": SILENT, "jaalahu_snd": SILENT, "jada_snd": SILENT,
    "khada_zabar_idica": SILENT, "lahu_snd": SILENT, "mc_ch2_1": PLAIN, "mcAlifSnd": GUARDED,
    "mcch3_3": SILENT, "mcsnd22": PLAIN, "mcSndMatra": PLAIN, "nuhu_snd": SILENT,
    "oooooo": SILENT_STOP_LAST, "rusulu_snd": SILENT, "SAL_SAB_SND": PLAIN,
    "shariba_snd": SILENT, "snd2pais": SILENT, "snd2zair": SILENT, "snd_of_tana": SILENT,
    "snddozabardanwala": SILENT, "sndOfAu": SILENT_STOP_LAST, "sndtairanaba": SILENT,
    "ulta_pais_snd": SILENT_STOP_LAST, "xcxc": SILENT_STOP_LAST, "zabar_snd": SILENT,
}

# End frames fixed by the recordings' timing (frame numbers at 60 frames a
# second). A list of the same length as the segments fixes all of them; a
# shorter list fixes the last ones.
FIXED_END_FRAMES = {
    "mcAlifSnd": [140, 308, 477, 646, 824, 1000, 1189, 1378, 1565, 1748, 1936, 2118, 2267, 2470,
                  2674, 2812, 3013, 3211, 3416, 3559, 3753, 3958, 4155, 4350, 4542, 4742, 4928,
                  5103, 5285, 5477],
    "mcSndMatra": [108, 249, 410, 588, 790, 979, 1166, 1358, 1565, 1757, 1948, 2118, 2304],
    "beaayatihi_snd": [536, 1549, 2536, 3735],
    "oooooo": [6589, 6633, 6755],
}

# Heading clips: neighbour, stop frame (0: none, it plays on to its end and
# wraps to rest).
HEADINGS = {
    "mcHeadSnd5": ("no1", 547), "mcHeadSnd8": ("no1", 395), "mcHeadSnd9": ("no1", 662),
    "mcHeadSnd10": ("no1", 0), "mcHeadSndkaha": ("mcSubTitle", 378),
}

# ---- pads
#
# A pad class: its button sets, each a container of the pad and the book's
# recitation clip it drives, in the order their routines are given (a
# container named twice gives its buttons both routines); the test a set's tap
# makes before anything plays ("network" or "drag"); the pad's own highlight
# clip that follows every segment it starts; the intro sound it plays when its
# page shows; and its special controls, each with its routine and its test
# ("network", "drag" or "none"). The routines:
#   pause    stop all audio, show the pause button
#   heading  the same, and bring the page's heading recording to rest
#   intro    the same, and play the pad's intro sound again
#   icon     stop all audio and play the control from its first frame
ONE = ("btnCon1", "mcSound1")
TWO = ("btnCon2", "mcSound2")
CON = ("mcBtnCon", "mcSound1")
TAKHTI = ("btn_takhtino11", "pause", "network")
SUBTITLE = ("mcSubTitle", "intro", "network")


def _pad(sets=(), test="network", highlight=None, intro=None, controls=()):
    return {"sets": list(sets), "test": test, "highlight": highlight, "intro": intro,
            "controls": list(controls)}


PADS = {
    "auuclip": _pad([ONE]),
    "bababaclip": _pad([ONE]),
    "bababaclip2": _pad([ONE]),
    "khada_zabar_clip": _pad([ONE], intro="_7_kaimma_fatha"),
    "khada_zair_clip": _pad([ONE], intro="_8_kaimma_kashrah"),
    # its one set's buttons run the routine of each clip in turn
    "m11c1": _pad([ONE, ("btnCon1", "mcSound2")]),
    "m12": _pad(controls=[TAKHTI]),
    "m1312": _pad([ONE, TWO]),
    "m13": _pad(controls=[("btnJasm", "pause", "network"), TAKHTI]),
    "m14": _pad(controls=[("btnHead", "heading", "network"), TAKHTI]),
    "m14xx": _pad([ONE, TWO]),
    "m15": _pad(controls=[TAKHTI]),
    "m15c1": _pad([ONE, TWO]),
    "m16": _pad(intro="_8_kaimma_kashrah", controls=[SUBTITLE, TAKHTI]),
    "m16c": _pad([ONE, TWO]),
    "m17": _pad(intro="_9_kaimma_bammah", controls=[SUBTITLE, TAKHTI]),
    "m17a": _pad([ONE, TWO]),
    "m18": _pad(controls=[TAKHTI]),
    "m21": _pad(controls=[TAKHTI]),
    "m211": _pad([ONE], intro="_5_kashratain"),
    "m222": _pad([ONE]),
    "m3": _pad([CON], test="drag", highlight="mcIndicator",
               controls=[("btn21", "pause", "drag"), ("btn_takhtino", "pause", "drag"),
                         ("btnMufradaat", "pause", "drag")]),
    "m5": _pad(controls=[("btnDo", "pause", "network")]),
    "m5_2": _pad([CON]),
    "m81": _pad([ONE]),
    "mataraye": _pad([CON], controls=[("mcIcon", "icon", "none"), ("btnMsg", "pause", "none")]),
    "mc10": _pad([ONE]),
    "mc_two_pais_wale": _pad([ONE], intro="_6_bammatain"),
    "only_two_zabar": _pad([ONE], intro="_4_fathatain"),
    "ulta_pais_clip": _pad([ONE], intro="_9_kaimma_bammah"),
}


def containers(pad):
    """The pad's button containers, each once, in order."""
    out = []
    for container, _ in PADS[pad]["sets"]:
        if container not in out:
            out.append(container)
    return out


def targets(pad, container):
    """The recitation clips the buttons of one container drive."""
    return [t for c, t in PADS[pad]["sets"] if c == container]


def control_names(pad):
    return [c[0] for c in PADS[pad]["controls"]]


def pad_data(pad):
    """The pad class's entry as the clip data its code reads: lists of fields
    joined by ":" and entries joined by ","."""
    p = PADS[pad]
    data = {"test": p["test"]}
    if p["sets"]:
        data["sets"] = ",".join(f"{c}:{t}" for c, t in p["sets"])
    if p["highlight"]:
        data["highlight"] = p["highlight"]
    if p["intro"]:
        data["intro"] = p["intro"]
    if p["controls"]:
        data["controls"] = ",".join(":".join(c) for c in p["controls"])
    return data


# ---- pages

# Activities that stand on a page of their own, placed by the practice module.
ACTIVITY_PAGES = {"mcGameContainer": 5, "m4": 6, "mcCharsForms": 11, "m4matra": 57}

# The first lesson page, whose content scrolls (so does any page too tall for
# the stage, which the layout finds), the page that silences the audio on
# arrival but keeps the pause button and the alphabet clip as they are, and
# the activity whose page bears the game label.
SCROLLING_PAGE = 2
QUIET_PAGE = 44
GAME_ACTIVITY = "mcGameContainer"
GAME_LABEL = "_1_2"


FIRST_LESSON_PAGE = 2  # after the contents page


# A recitation clip the table above does not list says its end actions in its
# page source ("end"), so a new page needs no entry here.
END_ACTIONS = {"plain": PLAIN, "silent": SILENT, "silent-stop-last": SILENT_STOP_LAST}


def clip_class(clip, declared=None):
    """The end-action class of a recitation clip: the table's, or the one its
    source declares with "end"; None when neither names one."""
    if clip in CLIPS:
        return CLIPS[clip]
    return END_ACTIONS.get(declared)


def lesson_pages(book):
    """The book frames that hold lesson pages."""
    return range(FIRST_LESSON_PAGE, support_page(book))


def support_page(book):
    """The book's last page: after the contents page and the lesson pages of
    the chapter plan."""
    return max((p.get("page", 1) for p in book.get("pages", [])), default=1) + 1


def page_roles(long_pages=()):
    """The book's page roles as the book clip's data; `long_pages` are the
    pages the layout made scroll."""
    scrolling = sorted({SCROLLING_PAGE, *long_pages})
    return {"scrollingPages": ",".join(str(p) for p in scrolling),
            "quietPages": str(QUIET_PAGE)}
