"""The recitation clips the book knows: segments, end actions, and the end
frames that are fixed by their recordings' timing."""

# name: (segments, class)
PLAIN, SILENT, SILENT_STOP_LAST, GUARDED = (
    "PlainLoopClip", "SilencingLoopClip", "SilencingStopLastClip", "AlifClip")

CLIPS = {
    "aadama_snd": (8, SILENT), "aadan_snd": (12, PLAIN), "ai_sndsco": (31, SILENT_STOP_LAST),
    "aina_snd": (14, SILENT), "alif_ta_qaf_sound_mc": (19, PLAIN), "aufi_snd": (8, SILENT),
    "auuu_indic": (31, SILENT_STOP_LAST), "bababa_snd": (11, SILENT), "bababa_snd2": (10, SILENT),
    "bababa_snd3": (5, SILENT), "beaayatihi_snd": (4, SILENT_STOP_LAST),
    "DAL_JAAL_RAA_SND": (19, PLAIN), "darasa_snd": (8, SILENT), "deeni_snd": (8, SILENT),
    "eebeeindi": (31, SILENT_STOP_LAST), "fa_sound_mc": (14, PLAIN),
    "hamza_kahada_zair_snd": (31, SILENT), "harunu_snd": (6, SILENT), "haza_snd": (4, SILENT),
    "IBILI_snd": (8, SILENT), "iebadi_snd": (6, SILENT), "ilafisnd": (8, SILENT),
    "intamunjeru_snd": (14, SILENT), "jaalahu_snd": (4, SILENT), "jada_snd": (12, SILENT),
    "khada_zabar_idica": (30, SILENT), "lahu_snd": (8, SILENT), "mc_ch2_1": (35, PLAIN),
    "mcAlifSnd": (30, GUARDED), "mcch3_3": (30, SILENT), "mcsnd22": (40, PLAIN),
    "mcSndMatra": (13, PLAIN), "nuhu_snd": (8, SILENT), "oooooo": (31, SILENT_STOP_LAST),
    "rusulu_snd": (12, SILENT), "SAL_SAB_SND": (21, PLAIN), "shariba_snd": (8, SILENT),
    "snd2pais": (31, SILENT), "snd2zair": (31, SILENT), "snd_of_tana": (24, SILENT),
    "snddozabardanwala": (30, SILENT), "sndOfAu": (31, SILENT_STOP_LAST),
    "sndtairanaba": (14, SILENT), "ulta_pais_snd": (30, SILENT_STOP_LAST),
    "xcxc": (30, SILENT_STOP_LAST), "zabar_snd": (31, SILENT),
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

# Intro sounds the pads play when their page shows.
INTROS = ["_4_fathatain", "_5_kashratain", "_6_bammatain", "_7_kaimma_fatha",
          "_8_kaimma_kashrah", "_9_kaimma_bammah"]

PADS = ["auuclip", "bababaclip", "bababaclip2", "khada_zabar_clip", "khada_zair_clip", "m11c1",
        "m12", "m1312", "m13", "m14", "m14xx", "m15", "m15c1", "m16", "m16c", "m17", "m17a",
        "m18", "m21", "m211", "m222", "m3", "m5", "m5_2", "m81", "mataraye", "mc10",
        "mc_two_pais_wale", "only_two_zabar", "ulta_pais_clip"]

# Button sets of each pad: container names, in order (first drives mcSound1).
PAD_SETS = {p: ["btnCon1"] for p in PADS}
PAD_SETS.update({p: ["btnCon1", "btnCon2"] for p in
                 ["m1312", "m14xx", "m15c1", "m16c", "m17a"]})
PAD_SETS.update({p: [] for p in ["m12", "m13", "m14", "m15", "m16", "m17", "m18", "m21", "m5"]})
PAD_SETS.update({"m3": ["mcBtnCon"], "m5_2": ["mcBtnCon"], "mataraye": ["mcBtnCon"]})

# Controls each pad wires by name.
PAD_CONTROLS = {
    "m12": ["btn_takhtino11"], "m13": ["btnJasm", "btn_takhtino11"],
    "m14": ["btnHead", "btn_takhtino11"], "m15": ["btn_takhtino11"],
    "m16": ["mcSubTitle", "btn_takhtino11"], "m17": ["mcSubTitle", "btn_takhtino11"],
    "m18": ["btn_takhtino11"], "m21": ["btn_takhtino11"],
    "m3": ["btn21", "btn_takhtino", "btnMufradaat"], "m5": ["btnDo"],
    "mataraye": ["mcIcon", "btnMsg"],
}
PAD_INTRO = {"khada_zabar_clip": "_7_kaimma_fatha", "khada_zair_clip": "_8_kaimma_kashrah",
             "m16": "_8_kaimma_kashrah", "m17": "_9_kaimma_bammah", "m211": "_5_kashratain",
             "mc_two_pais_wale": "_6_bammatain", "only_two_zabar": "_4_fathatain",
             "ulta_pais_clip": "_9_kaimma_bammah"}
