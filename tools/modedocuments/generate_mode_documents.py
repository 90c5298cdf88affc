#!/usr/bin/env python3
"""Writes the nine mode documents of the plug-in as readable engine-document XML.

    generate_mode_documents.py [DIR]           write resources/modes/*.xml (or into DIR)
    generate_mode_documents.py --check [DIR]   exit 1 when a committed file differs from what
                                               this script writes now

The output is deterministic: every UUID is derived from the document and unit names, so a
re-run changes nothing unless the tables below change. The build wraps each file into the
"VC2!" binary form when it embeds it.
"""

import argparse
import dataclasses
import decimal
import pathlib
import struct
import sys
import uuid
import xml.etree.ElementTree as ET

FORMAT_VERSION = 58
DOCUMENT_ELEMENT_REVISION = 12
PRODUCT_VERSION = "1.2.0"

# Namespace of every derived UUID; changing it changes every document.
UUID_NAMESPACE = uuid.UUID("5b0e6a52-8f2d-4c1e-9a47-3d6c2b81f0e9")

BAND_WORDS = ("Low", "Mid", "High")
CHARACTERS = ("Nice", "Push", "Stress")

DEFAULT_OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "modes"


# ------------------------------------------------------------------------------------------------
# Value kinds as the engine document stores them

@dataclasses.dataclass(frozen=True)
class Value:
    kind: str   # "bool", "int", "float" or "string"
    value: object


def Bool(v):
    return Value("bool", bool(v))


def Int(v):
    return Value("int", int(v))


def Float(v):
    return Value("float", float(v))


def String(v):
    return Value("string", str(v))


@dataclasses.dataclass(frozen=True)
class TimeSource:
    seconds: float


@dataclasses.dataclass(frozen=True)
class Target:
    type_id: int
    name: str
    values: tuple   # (key, Value) pairs, in the target type's child order


def linear_gain_target(name, gain):
    return Target(100, name, (("gain", Float(gain)),))


def exp_gain_target(gain):
    return Target(200, "Gain", (("expgain", Float(gain)),))


def generic_target(name, value):
    return Target(400, name, (("generic", Float(value)),))


def frequency_target(name, hz):
    return Target(500, name, (("freq", Float(hz)), ("ktrv", Float(0.0)), ("ktr", Bool(False))))


def decibel_gain_target(name, db):
    return Target(600, name, (("gain", Float(db)),))


# ------------------------------------------------------------------------------------------------
# The frame that all nine documents share

CONTROL_BLOCK = (
    ("ctrlmidion", Bool(True)),
    ("ctrlscon", Bool(False)),
    ("voicingmode", Int(0)),
    ("polyphony", Int(8)),
    ("trgmidinote", Int(69)),
    ("reltime", Float(0.1)),
    ("gain", Float(0.0)),
    ("prefilt", Bool(False)),
    ("prefiltaud", Bool(False)),
    ("prefiltfreq", Float(500.0)),
    ("polyautofade", Bool(False)),
)

# The macro sources carry the UUIDs of the engine's default macro rows, so that the engine's
# own sources and the documents' agree; "midx" is the row.
MACRO_SOURCES = (
    ("Push 1", "47a9622b-5dba-4cdb-9879-c5a1bbbee4cf"),
    ("Push 2", "73b6593e-7bab-422b-9956-cbcc149dc353"),
    ("Push 3", "0592ed55-6613-4059-9fed-1fcd16a540a8"),
    ("Denoise", "e1f46922-1743-417d-b432-30917a335b70"),
    ("Clipper", "91196e52-c82e-40d5-88d0-58a7c85a130e"),
    ("In Gain", "c61897d4-3364-4085-b225-63173f628b55"),
)

# Replaced by the engine's own MIDI sources on load; written with the engine's fixed UUIDs.
MIDI_SOURCES = (
    (2000, "Velocity", "1f1b47cb-1d5e-47ec-97f0-5a5daed143f3", ()),
    (2050, "Key", "3025f97a-cb17-4929-9955-dd4dd4f2bf98", ()),
    (2100, "PitchBend", "c0a650ee-adc0-4646-a142-9a8447d7cf2a", ()),
    (2200, "CC", "27bb9671-918f-43ca-a892-4ac3d5f9c520", (("ccidx", Int(1)),)),
    (2300, "Gate", "fb4bfd06-2431-4606-97b0-2645633efda0", ()),
)

AR_SOURCE = ("Mod Source", (("atkts", TimeSource(0.001)),
                            ("holdts", TimeSource(0.0)),
                            ("relts", TimeSource(0.001))))


def control_values(bands, character):
    """The root's trailing "PARAM" elements; None writes the element without a value."""
    return (
        ("macro0", 1.0),
        ("macro1", 1.0 if bands >= 2 else 0.0),
        ("macro2", 1.0 if bands == 3 else 0.0),
        ("macro3", 1.0),
        ("macro4", 0.0),
        ("macro5", 1.0),
        ("trgthreshoff", 0.4),
        ("trgthreshon", 0.6),
        ("drywet", 1.0),
        ("outvol", 1.0 if character == "Stress" and bands in (1, 3) else None),
    )


# ------------------------------------------------------------------------------------------------
# Devices: type id and parameter values of each kind, then the grid layouts

def gain_lin():
    return (1500, (("gaintpe", Int(0)), ("smoothoff", Bool(False)), ("pinv", Bool(False)),
                   ("gain", linear_gain_target("Gain", 0.0))))


def gain_stage(unsmoothed):
    return (1501, (("gaintpe", Int(3)), ("smoothoff", Bool(unsmoothed)), ("pinv", Bool(False)),
                   ("gain", exp_gain_target(0.0))))


def distortion():
    return (1600, (("ingain", decibel_gain_target("In Gain", -2.0)),
                   ("symmetry", generic_target("Symmetry", 0.0)),
                   ("outgain", decibel_gain_target("Out Gain", 0.0)),
                   ("disttpe", Int(0)),
                   ("drywet", generic_target("Dry/Wet", 1.0)),
                   ("dcfilter", Bool(False))))


def denoise_shelf(filter_type):
    return (4010, (("cutoff", frequency_target("Cutoff", 523.25)),
                   ("q", generic_target("Q", 1.0)),
                   ("gain", decibel_gain_target("Gain", -0.0000008)),
                   ("filtype", Int(filter_type)),
                   ("anagain", Float(16.0))))


def band_split(bands):
    # The processor drives the crossovers from 20 Hz upwards, so their base is the bottom.
    if bands == 2:
        return (3100, (("crossfreq", frequency_target("Mid", 20.0)), ("lphase", Bool(False))))
    return (3150, (("crossfreqlow", frequency_target("Low", 20.0)),
                   ("crossfreqhi", frequency_target("High", 20.0)),
                   ("lphase", Bool(False))))


def tap_send(tap):
    return (1110, (("tapidx", Int(tap)), ("muteout", Bool(False))))


def tap_receive(tap):
    return (1120, (("tapidx", Int(tap)), ("outgain", linear_gain_target("Out Gain", 1.0)),
                   ("dcfilter", Bool(False))))


# Device kinds as functions of (band count, band); band is None for devices that exist once.
DEVICE_KINDS = {
    "stereo in": lambda bands, band: (1000, ()),
    "stereo out": lambda bands, band: (1100, ()),
    "gain": lambda bands, band: gain_lin(),
    "gain stage 1": lambda bands, band: gain_stage(True),
    "gain stage 2": lambda bands, band: gain_stage(False),
    "distortion": lambda bands, band: distortion(),
    "denoise high pass": lambda bands, band: denoise_shelf(1),
    "denoise low pass": lambda bands, band: denoise_shelf(2),
    "band split": lambda bands, band: band_split(bands),
    "band tap send": lambda bands, band: tap_send(band),
    "band tap receive": lambda bands, band: tap_receive(band),
    "dry tap send": lambda bands, band: tap_send(3),
    "dry tap receive": lambda bands, band: tap_receive(3),
}

# One band: name, kind, (row, col, width, height).
ONE_BAND_LAYOUT = (
    ("Stereo In", "stereo in", (0, 1, 3, 1)),
    ("Gain Dry", "gain", (1, 1, 1, 8)),
    ("Input Gain", "gain", (1, 2, 2, 1)),
    ("Src 1", "band tap send", (2, 2, 2, 1)),
    ("Gain Low 1", "gain stage 1", (3, 3, 1, 1)),
    ("Gain Low 2", "gain stage 2", (4, 3, 1, 1)),
    ("Distortion", "distortion", (5, 3, 1, 1)),
    ("DN HP", "denoise high pass", (6, 3, 1, 1)),
    ("DN LP", "denoise low pass", (7, 3, 1, 1)),
    ("Gain Wet", "gain", (8, 3, 1, 1)),
    ("Stereo Out", "stereo out", (9, 1, 3, 1)),
)

# Two and three bands: name, kind, per band, (row, col, width, height) for two and for three
# bands. A per-band row is one cell per band, starting at its column; "{n}" is the band number
# and "{band}" its word.
MULTI_BAND_LAYOUT = (
    ("Stereo In", "stereo in", False, (0, 0, 1, 1), (0, 0, 1, 1)),
    ("{bands} Band Split", "band split", False, (1, 0, 2, 1), (1, 0, 3, 1)),
    ("Src 4", "dry tap send", True, (2, 0, 1, 1), (2, 0, 1, 1)),
    ("Gain In", "gain", True, (3, 0, 1, 1), (3, 0, 1, 1)),
    ("Src {n}", "band tap send", True, (4, 0, 1, 1), (4, 0, 1, 1)),
    ("Rcv{n}", "band tap receive", True, (2, 3, 1, 1), (2, 3, 1, 1)),
    ("Gain {band} 1", "gain stage 1", True, (3, 3, 1, 1), (3, 3, 1, 1)),
    ("Gain {band} 2", "gain stage 2", True, (4, 3, 1, 1), (4, 3, 1, 1)),
    ("Distortion", "distortion", False, (5, 3, 2, 1), (5, 3, 3, 1)),
    ("DN HP", "denoise high pass", False, (6, 3, 1, 1), (6, 3, 1, 1)),
    ("DN LP", "denoise low pass", False, (7, 3, 1, 1), (7, 3, 1, 1)),
    ("Rcv4", "dry tap receive", False, (7, 1, 1, 1), (7, 2, 1, 1)),
    ("Gain Dry", "gain", False, (8, 1, 1, 1), (8, 2, 1, 1)),
    ("Gain Wet", "gain", False, (8, 3, 1, 1), (8, 3, 1, 1)),
    ("Stereo Out", "stereo out", False, (9, 1, 3, 1), (9, 2, 2, 1)),
)

# Names that one document spells its own way (nothing looks these devices up by name).
DEVICE_RENAMES = {
    ("Push", 3, "Src 4"): "Src4",
}


# ------------------------------------------------------------------------------------------------
# Envelope followers

# Env Follow parameters in the type's declaration order, with their kinds.
ENV_FOLLOW_PARAMETERS = (
    ("atktime", Float), ("holdTime", Float), ("reltime", Float), ("gain", Float),
    ("offset", Float), ("dbFrom", Float), ("dbTo", Float), ("resctpe", Int),
    ("rescshp", Float), ("inputsrc", Int), ("prefilttpe", Int), ("prefiltaud", Bool),
    ("prefiltfreq", Float), ("hqmode", Bool), ("dbmode", Bool),
)

BAND_FOLLOWER_NAMES = ("EnvFol 1 {band}", "EnvFol 2 {band}")


def band_follower_values(band):
    # Each band's followers listen to the band's own tap bus ("inputsrc" 2 is "Tap 1").
    return {"holdTime": 0, "gain": 0, "offset": 0, "inputsrc": 2 + band, "prefilttpe": 0,
            "prefiltaud": 0, "prefiltfreq": 500, "hqmode": 1, "dbmode": 1}


def denoise_follower_values(bands):
    # With one band there is no dry tap, so the denoise followers listen to the band's tap.
    return {"atktime": 0, "holdTime": 0, "reltime": 0.075, "gain": 48, "offset": 0,
            "dbFrom": -48, "dbTo": 0, "resctpe": 0, "rescshp": 0.57,
            "inputsrc": 2 if bands == 1 else 0, "prefiltaud": 0, "hqmode": 1, "dbmode": 0}


DENOISE_FOLLOWERS = (
    ("EF DN HP", {"prefilttpe": 3, "prefiltfreq": 250}),
    ("EF DN LP", {"prefilttpe": 2, "prefiltfreq": 500}),
)

# The only values in which the characters differ: per (character, bands), the band followers
# and their atktime, reltime, dbFrom, dbTo, resctpe, rescshp.
CHARACTER_KEYS = ("atktime", "reltime", "dbFrom", "dbTo", "resctpe", "rescshp")
CHARACTER_TABLE = {
    ("Nice", 1): (
        (("EnvFol 1 Low",), 0, 0.125, -64, 0, 0, 0.5),
        (("EnvFol 2 Low",), 0.005, 0.1, -64, -2, 0, 0.49),
    ),
    ("Nice", 2): (
        (("EnvFol 1 Low",), 0, 0.125, -64, 0, 0, 0.5),
        (("EnvFol 1 Mid",), 0, 0.1, -64, 0, 0, 0.5),
        (("EnvFol 2 Low", "EnvFol 2 Mid"), 0.005, 0.1, -64, -4, 0, 0.49),
    ),
    ("Nice", 3): (
        (("EnvFol 1 Low", "EnvFol 1 Mid", "EnvFol 1 High"), 0, 0.125, -64, 0, 0, 0.5),
        (("EnvFol 2 Low", "EnvFol 2 Mid", "EnvFol 2 High"), 0.005, 0.1, -64, -8, 0, 0.49),
    ),
    ("Push", 1): (
        (("EnvFol 1 Low",), 0, 0.075, -48, 0, 0, 0.5),
        (("EnvFol 2 Low",), 0.001, 0.1, -48, 0, 0, 0.49),
    ),
    ("Push", 2): (
        (("EnvFol 1 Low",), 0, 0.075, -48, 0, 0, 0.5),
        (("EnvFol 1 Mid",), 0, 0.05, -48, 0, 0, 0.5),
        (("EnvFol 2 Low", "EnvFol 2 Mid"), 0.001, 0.1, -48, 0, 0, 0.49),
    ),
    ("Push", 3): (
        (("EnvFol 1 Low",), 0, 0.075, -48, 0, 0, 0.5),
        (("EnvFol 1 Mid",), 0, 0.05, -48, 0, 0, 0.5),
        (("EnvFol 1 High",), 0, 0.025, -48, 0, 0, 0.5),
        (("EnvFol 2 Low", "EnvFol 2 Mid"), 0.001, 0.1, -48, 0, 0, 0.49),
        (("EnvFol 2 High",), 0, 0.1, -48, 0, 0, 0.49),
    ),
    ("Stress", 1): (
        (("EnvFol 1 Low",), 0, 0.025, -48, 0, 0, 0.5),
        (("EnvFol 2 Low",), 0, 0.05, -48, 0, 0, 0.5),
    ),
    ("Stress", 2): (
        (("EnvFol 1 Low", "EnvFol 1 Mid"), 0, 0, -48, 0, 3, 0.5),
        (("EnvFol 2 Low",), 0.0001, 0.015, -48, 0, 0, 0.485),
        (("EnvFol 2 Mid",), 0.0001, 0.015, -48, 0, 0, 0.49),
    ),
    ("Stress", 3): (
        (("EnvFol 1 Low", "EnvFol 1 Mid", "EnvFol 1 High"), 0, 0, -48, 0, 3, 0.5),
        (("EnvFol 2 Low", "EnvFol 2 High"), 0.0001, 0.015, -48, 0, 0, 0.49),
        (("EnvFol 2 Mid",), 0.0001, 0.015, -48, 0, 0, 0.485),
    ),
}


# ------------------------------------------------------------------------------------------------
# Modulation assignments: source, secondary source (multiplies the first), target unit, target
# key, amount. Band rows are written once per band, with "{n}" and "{band}" as in the layout.

BAND_FOLLOWER_ASSIGNMENTS = (
    ("EnvFol 1 {band}", "Push {n}", "Gain {band} 1", "gain", -1.0),
    ("EnvFol 2 {band}", "Push {n}", "Gain {band} 2", "gain", -1.0),
)

BAND_PUSH_ASSIGNMENTS = (
    ("Push {n}", None, "Gain {band} 1", "gain", 1.0),
    ("Push {n}", None, "Gain {band} 2", "gain", 1.0),
)

DENOISE_ASSIGNMENTS = (
    ("EF DN HP", "Denoise", "DN LP", "gain", 0.5),
    ("Denoise", None, "DN LP", "gain", -0.5),
    ("EF DN LP", "Denoise", "DN HP", "gain", 0.5),
    ("Denoise", None, "DN HP", "gain", -0.5),
)

CLIPPER_ASSIGNMENTS = (
    ("Clipper", None, "Distortion", "ingain", 0.192),
)

INPUT_GAIN_ASSIGNMENT_ONE_BAND = ("In Gain", None, "Input Gain", "gain", 1.0)
INPUT_GAIN_ASSIGNMENT_PER_BAND = ("In Gain", None, "Gain In", "gain", 1.0)


# ------------------------------------------------------------------------------------------------
# Writing

def float_text(x):
    """The shortest decimal text that reads back as the same single-precision value."""
    single = struct.unpack("<f", struct.pack("<f", x))[0]
    for digits in range(1, 10):
        text = f"{single:.{digits}g}"
        if struct.unpack("<f", struct.pack("<f", float(text)))[0] == single:
            break
    text = format(decimal.Decimal(text), "f")
    return text if "." in text else text + ".0"


def value_text(v):
    if v.kind == "bool":
        return "1" if v.value else "0"
    if v.kind == "float":
        return float_text(v.value)
    return str(v.value)


def typed_element(parent, key, kind, value):
    return ET.SubElement(parent, key, {"type": kind, "value": value})


def write_value(parent, key, v):
    typed_element(parent, key, v.kind, value_text(v))


def substitute(template, band):
    if band is None:
        return template
    return template.format(n=band + 1, band=BAND_WORDS[band])


class DocumentWriter:
    """Builds one document; keeps every unit by name (and band) for the assignments."""

    def __init__(self, bands, character):
        self.bands = bands
        self.character = character
        self.title = f"{bands}-Band {character}"
        self.units = {}        # name -> [(band or None, unit uuid, {target key: target uuid})]
        self.occurrences = {}

    def derived_uuid(self, path):
        return uuid.uuid5(UUID_NAMESPACE, f"{self.title}/{path}")

    def unit_path(self, container, name):
        count = self.occurrences.get((container, name), 0) + 1
        self.occurrences[(container, name)] = count
        return f"{container}/{name}#{count}"

    def element_tag(self, path):
        # Container elements are tagged "c" + a dashed UUID unrelated to the unit's own UUID.
        return "c" + str(self.derived_uuid(path + "/element"))

    def write_target(self, unit_element, key, target, unit_path):
        target_uuid = self.derived_uuid(f"{unit_path}/{key}")
        element = typed_element(unit_element, key, "modtarget", str(target.type_id))
        typed_element(element, "name", "string", target.name)
        typed_element(element, "uuid", "uuid", target_uuid.hex)
        for child_key, v in target.values:
            write_value(element, child_key, v)
        return target_uuid

    @staticmethod
    def write_time_source(parent, key, time):
        element = typed_element(parent, key, "timesource", "0")
        write_value(element, "tval", Float(time.seconds))
        write_value(element, "bpms", Bool(False))
        write_value(element, "dnfac", Int(1))
        write_value(element, "dnval", Int(0))

    def write_unit(self, container_element, container, kind, type_id, name, parameters,
                   band=None, layout=None, fixed_uuid=None):
        path = self.unit_path(container, name)
        unit_uuid = uuid.UUID(fixed_uuid) if fixed_uuid else self.derived_uuid(path)
        element = typed_element(container_element, self.element_tag(path), kind, str(type_id))
        write_value(element, "name", String(name))
        typed_element(element, "uuid", "uuid", unit_uuid.hex)
        if layout is not None:
            for key, number in zip(("row", "col", "width", "height"), layout):
                write_value(element, key, Int(number))
            write_value(element, "on", Bool(True))
        targets = {}
        for key, parameter in parameters:
            if isinstance(parameter, Target):
                targets[key] = self.write_target(element, key, parameter, path)
            elif isinstance(parameter, TimeSource):
                self.write_time_source(element, key, parameter)
            else:
                write_value(element, key, parameter)
        self.units.setdefault(name, []).append((band, unit_uuid, targets))

    def find_unit(self, name, band):
        """The unit of that name; where each band has one ("Gain In"), the one of the band."""
        units = self.units[name]
        if len(units) > 1:
            units = [unit for unit in units if unit[0] == band]
        assert len(units) == 1, f"{self.title}: {len(units)} units named {name} for band {band}"
        return units[0][1:]

    # --- containers

    def container(self, parent, key, contained_type):
        return ET.SubElement(parent, key, {"type": "container", "value": "0",
                                           "containedtype": contained_type})

    def write_macro_sources(self, parent):
        container = self.container(parent, "macromodsources", "modsource")
        for index, (name, fixed_uuid) in enumerate(MACRO_SOURCES):
            self.write_unit(container, "macromodsources", "modsource", 1000, name,
                            (("midx", Int(index)),), fixed_uuid=fixed_uuid)

    def write_ar_sources(self, parent):
        container = self.container(parent, "armodsources", "modsource")
        name, parameters = AR_SOURCE
        self.write_unit(container, "armodsources", "modsource", 100, name, parameters)

    def write_midi_sources(self, parent):
        container = self.container(parent, "midimodsources", "modsource")
        for type_id, name, fixed_uuid, parameters in MIDI_SOURCES:
            self.write_unit(container, "midimodsources", "modsource", type_id, name, parameters,
                            fixed_uuid=fixed_uuid)

    def follower_character_values(self):
        values = {}
        for names, *numbers in CHARACTER_TABLE[(self.character, self.bands)]:
            for name in names:
                values[name] = dict(zip(CHARACTER_KEYS, numbers))
        return values

    def write_follower(self, container, name, values, band=None):
        missing = [key for key, _ in ENV_FOLLOW_PARAMETERS if key not in values]
        assert not missing, f"{self.title}: {name} lacks {missing}"
        parameters = tuple((key, kind(values[key])) for key, kind in ENV_FOLLOW_PARAMETERS)
        self.write_unit(container, "modsources", "modsource", 300, name, parameters, band=band)

    def write_followers(self, parent):
        container = self.container(parent, "modsources", "modsource")
        character_values = self.follower_character_values()
        for template in BAND_FOLLOWER_NAMES:
            for band in range(self.bands):
                name = substitute(template, band)
                self.write_follower(container, name,
                                    {**band_follower_values(band), **character_values.pop(name)},
                                    band)
        assert not character_values, f"{self.title}: no followers named {list(character_values)}"
        for name, own_values in DENOISE_FOLLOWERS:
            self.write_follower(container, name, {**denoise_follower_values(self.bands), **own_values})

    def device_placements(self):
        """(name, kind, band, cell) for every device of the document, in layout order."""
        if self.bands == 1:
            return [(name, kind, 0, cell) for name, kind, cell in ONE_BAND_LAYOUT]
        placements = []
        for template, kind, per_band, two, three in MULTI_BAND_LAYOUT:
            row, col, width, height = two if self.bands == 2 else three
            if per_band:
                placements += [(substitute(template, band), kind, band, (row, col + band, 1, 1))
                               for band in range(self.bands)]
            else:
                placements.append((template.format(bands=self.bands), kind, None,
                                   (row, col, width, height)))
        return placements

    def write_devices(self, parent):
        container = self.container(parent, "devices", "device")
        for name, kind, band, cell in self.device_placements():
            type_id, parameters = DEVICE_KINDS[kind](self.bands, band)
            name = DEVICE_RENAMES.get((self.character, self.bands, name), name)
            self.write_unit(container, "devices", "device", type_id, name, parameters,
                            band=band, layout=cell)

    def assignment_rows(self):
        bands = range(self.bands)
        rows = [(row, band) for band in bands for row in BAND_FOLLOWER_ASSIGNMENTS]
        rows += [(row, band) for band in bands for row in BAND_PUSH_ASSIGNMENTS]
        rows += [(row, None) for row in DENOISE_ASSIGNMENTS + CLIPPER_ASSIGNMENTS]
        if self.bands == 1:
            rows.append((INPUT_GAIN_ASSIGNMENT_ONE_BAND, None))
        else:
            rows += [(INPUT_GAIN_ASSIGNMENT_PER_BAND, band) for band in bands]
        return rows

    def write_assignments(self, parent):
        container = self.container(parent, "modassignments", "modassignment")
        for index, ((source, secondary, target, key, amount), band) in enumerate(self.assignment_rows()):
            source_uuid, _ = self.find_unit(substitute(source, band), band)
            secondary_uuid = self.find_unit(substitute(secondary, band), band)[0] if secondary else uuid.UUID(int=0)
            _, targets = self.find_unit(substitute(target, band), band)
            element = typed_element(container, self.element_tag(f"modassignments/{index}"),
                                    "modassignment", "1")
            typed_element(element, "sourceuuid", "uuid", source_uuid.hex)
            typed_element(element, "secondaryuuid", "uuid", secondary_uuid.hex)
            typed_element(element, "targetuuid", "uuid", targets[key].hex)
            write_value(element, "amount", Float(amount))

    def write(self):
        root = ET.Element("Tarvex", {"VERSION": str(FORMAT_VERSION)})
        document = ET.SubElement(root, "tarvex", {"type": "tarvexpreset", "value": "1",
                                                  "version": str(DOCUMENT_ELEMENT_REVISION)})
        for key in ("prcat1", "prcat2", "prcat3"):
            write_value(document, key, String(""))
        write_value(document, "prdesc", String(PRODUCT_VERSION))
        write_value(document, "enable", Bool(True))
        write_value(document, "outgain", Float(1.0))
        write_value(document, "drywet", Float(1.0))
        write_value(document, "oversampling", Int(0))
        control = typed_element(document, "control", "synthctrl", "0")
        for key, v in CONTROL_BLOCK:
            write_value(control, key, v)
        self.write_macro_sources(document)
        self.write_ar_sources(document)
        self.write_followers(document)
        self.write_devices(document)
        self.write_assignments(document)
        write_value(document, "latcomp", Int(2))
        write_value(document, "latms", Float(0.0))
        write_value(document, "limiter", Int(0))
        self.write_midi_sources(document)
        for key, number in control_values(self.bands, self.character):
            attributes = {"id": key}
            if number is not None:
                attributes["value"] = float_text(number)
            ET.SubElement(root, "PARAM", attributes)
        return root


def file_name(bands, character):
    return f"mode_{bands}band_{character.lower()}.xml"


def document_text(bands, character):
    root = DocumentWriter(bands, character).write()
    ET.indent(root, space="  ")
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode") + "\n"


def all_documents():
    return {file_name(bands, character): document_text(bands, character)
            for bands in (1, 2, 3) for character in CHARACTERS}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in DIR instead of writing them")
    parser.add_argument("directory", nargs="?", type=pathlib.Path, default=DEFAULT_OUTPUT)
    arguments = parser.parse_args()

    documents = all_documents()
    if arguments.check:
        stale = [name for name, text in documents.items()
                 if not (arguments.directory / name).is_file()
                 or (arguments.directory / name).read_text(encoding="utf-8") != text]
        for name in stale:
            print(f"{arguments.directory / name} differs from the generator's output", file=sys.stderr)
        print(f"{len(documents) - len(stale)} passed, {len(stale)} failed")
        return 1 if stale else 0

    arguments.directory.mkdir(parents=True, exist_ok=True)
    for name, text in documents.items():
        (arguments.directory / name).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
