#!/usr/bin/env python3
"""Checks that offline renders do not depend on how busy the machine is.

    offline_renders_agree.py [--build BUILD] [--documents N] [--devices K] [--seed S] ...

Renders engine documents with tarvex_render offline: once on its own ("idle"), then --runs times at
once, all pinned to one core (--core) beside --busy busy loops on that core ("loaded"), and compares
the output files byte for byte. The documents are the mode documents, resources/examples/example.xml,
the fuzz corpus in tests/fuzz/corpus/engine_document, and --documents random documents made from the
unit catalogue (tarvex_render --types and --list): columns of random devices between Stereo In and
Stereo Out, random modulation sources and assignments, random values set with --set, optionally a
Sample device playing a generated file (--sample). With --plugin, each mode is rendered through the
plug-in by quorvane_render as well (linear phase, 4x, aligned).

Exit status 0 when every render agreed with its idle render, 1 otherwise. The busy loops and
renders are children of this script and end with it.
"""

import argparse
import array
import os
import pathlib
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]

# Left out of random documents: sources driven by the host or MIDI, the voice envelope, network
# output, and devices that need files (the Sample device is added on its own with --sample).
SKIPPED_SOURCE_TYPES = {100, 1000, 2000, 2050, 2100, 2200, 2300, 11000}
SKIPPED_DEVICE_TYPES = {1000, 1010, 1100, 8000, 10010}
SAMPLE_DEVICE_TYPE = 10010


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def unit_types(render):
    """(device type ids, source type ids) as tarvex_render --types lists them."""
    devices, sources, section = [], [], None
    for line in run([render, "--types"]).stdout.splitlines():
        if line.startswith("device types"):
            section = devices
        elif line.startswith("modulation-source types"):
            section = sources
        elif section is not None and re.match(r"\s+\d+\s", line):
            section.append(int(line.split()[0]))
    return devices, sources


def device_xml(tag, type_id, name, uuid, row, col, targets=()):
    inner = "".join(f'<{key} type="modtarget" value="{kind}"><uuid type="uuid" value="{target_uuid}" /></{key}>'
                    for key, kind, target_uuid in targets)
    return (f'<{tag} type="device" value="{type_id}"><name type="string" value="{name}" />'
            f'<uuid type="uuid" value="{uuid}" /><row type="int" value="{row}" /><col type="int" value="{col}" />'
            f'<width type="int" value="1" /><height type="int" value="1" /><on type="bool" value="1" />{inner}</{tag}>')


def source_xml(tag, type_id, name, uuid, targets=()):
    inner = "".join(f'<{key} type="modtarget" value="{kind}"><uuid type="uuid" value="{target_uuid}" /></{key}>'
                    for key, kind, target_uuid in targets)
    return (f'<{tag} type="modsource" value="{type_id}"><name type="string" value="{name}" />'
            f'<uuid type="uuid" value="{uuid}" />{inner}</{tag}>')


def document_xml(devices, sources=(), assignments=(), oversampling=0):
    assigned = "".join(f'<a{i} type="modassignment" value="1"><sourceuuid type="uuid" value="{s}" />'
                       f'<targetuuid type="uuid" value="{t}" /><amount type="float" value="{amount:.4f}" /></a{i}>'
                       for i, (s, t, amount) in enumerate(assignments))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Tarvex VERSION="58">\n'
            '<tarvex type="tarvexpreset" value="1" version="12">'
            f'<enable type="bool" value="1" /><outgain type="float" value="1.0" /><drywet type="float" value="1.0" />'
            f'<oversampling type="int" value="{oversampling}" />'
            f'<devices type="container" value="0" containedtype="device">{"".join(devices)}</devices>'
            f'<modsources type="container" value="0" containedtype="modsource">{"".join(sources)}</modsources>'
            f'<modassignments type="container" value="0" containedtype="modassignment">{assigned}</modassignments>'
            '</tarvex>\n</Tarvex>\n')


class UnitDescription:
    """What --list shows of one unit: settable values with their ranges, and modulation targets."""

    def __init__(self):
        self.values = []  # (key, kind, extent): "number" or "whole" with (lo, hi), "choice" with the texts
        self.targets = []  # (key, target type id)


def parse_unit(lines):
    unit = UnitDescription()
    for line in lines:
        target = re.match(r'\s+target (\S+)\s+".*"\s+[0-9a-f]{32}\s+type (\d+)', line)
        if target:
            unit.targets.append((target.group(1), int(target.group(2))))
            continue
        value = re.match(r"\s+(\S+) = (\S+).*\[(.*)\]\s*$", line)
        if not value or value.group(1) == "on":
            continue
        numbers = re.match(r"(-?[\d.e+-]+) \.\. (-?[\d.e+-]+)$", value.group(3))
        if numbers:
            # Whole-number bounds and value: taken for a whole-number value (a float so taken only
            # loses its fractions).
            whole = all(re.fullmatch(r"-?\d+", text) for text in (numbers.group(1), numbers.group(2), value.group(2)))
            unit.values.append((value.group(1), "whole" if whole else "number",
                                (float(numbers.group(1)), float(numbers.group(2)))))
        else:
            unit.values.append((value.group(1), "choice", value.group(3).split(", ")))
    return unit


def describe_types(render, folder, device_types, source_types):
    """Each type's values and targets, from --list of a document holding one unit of it."""
    descriptions = {}
    for type_id in device_types:
        path = folder / f"device_{type_id}.xml"
        path.write_text(document_xml([device_xml("d0", 1000, "In", "%032x" % 1, 0, 0),
                                      device_xml("d1", type_id, "Probe", "%032x" % 2, 1, 0),
                                      device_xml("d2", 1100, "Out", "%032x" % 3, 2, 0)]))
        lines = run([render, str(path), "--list"]).stdout.splitlines()
        start = next((i for i, l in enumerate(lines) if '"Probe"' in l), None)
        if start is None:
            continue
        end = next((i for i in range(start + 1, len(lines)) if re.match(r"\s+row \d", lines[i])), len(lines))
        descriptions[("device", type_id)] = parse_unit(lines[start + 1:end])
    for type_id in source_types:
        path = folder / f"source_{type_id}.xml"
        path.write_text(document_xml([device_xml("d0", 1000, "In", "%032x" % 1, 0, 0),
                                      device_xml("d2", 1100, "Out", "%032x" % 3, 1, 0)],
                                     [source_xml("s0", type_id, "Probe", "%032x" % 4)]))
        lines = run([render, str(path), "--list"]).stdout.splitlines()
        start = next((i for i, l in enumerate(lines) if '"Probe"' in l), None)
        if start is None:
            continue
        end = next((i for i in range(start + 1, len(lines)) if not lines[i].startswith("      ")), len(lines))
        descriptions[("source", type_id)] = parse_unit(lines[start + 1:end])
    return descriptions


def random_settings(rng, name, unit, share=0.5):
    settings = []
    for key, kind, extent in unit.values:
        if rng.random() > share:
            continue
        if kind == "number":
            lo, hi = extent
            settings.append(f"{name}/{key}={rng.uniform(lo, hi):.6g}")
        elif kind == "whole":
            lo, hi = extent
            settings.append(f"{name}/{key}={rng.randint(int(lo), int(hi))}")
        else:
            settings.append(f"{name}/{key}={rng.choice(extent)}")
    return settings


def random_document(rng, index, descriptions, device_count, oversampling, sample_file):
    """XML and --set arguments of one random document."""
    counter = [16]

    def new_uuid():
        counter[0] += 1
        return "%08x%024x" % (index, counter[0])

    device_types = [t for kind, t in descriptions if kind == "device"]
    source_types = [t for kind, t in descriptions if kind == "source"]
    devices, settings, targets = [], [], []
    chosen = [rng.choice(device_types) for _ in range(device_count)]
    if sample_file is not None:
        chosen[rng.randrange(device_count)] = SAMPLE_DEVICE_TYPE

    column, row = 0, 1
    devices.append(device_xml("i0", 1000, "In 0", new_uuid(), 0, 0))
    for n, type_id in enumerate(chosen):
        if row > 8:
            devices.append(device_xml(f"o{column}", 1100, f"Out {column}", new_uuid(), row, column))
            column, row = column + 1, 1
            devices.append(device_xml(f"i{column}", 1000, f"In {column}", new_uuid(), 0, column))
        name = f"D{n}"
        unit = descriptions.get(("device", type_id), UnitDescription())
        unit_targets = [(key, kind, new_uuid()) for key, kind in unit.targets]
        targets += [t[2] for t in unit_targets]
        devices.append(device_xml(f"d{n}", type_id, name, new_uuid(), row, column, unit_targets))
        settings += random_settings(rng, name, unit)
        if type_id == SAMPLE_DEVICE_TYPE:
            settings.append(f"{name}/spath={sample_file}")
        row += 1
    devices.append(device_xml(f"o{column}", 1100, f"Out {column}", new_uuid(), row, column))

    sources, source_uuids = [], []
    for n in range(rng.randint(1, 4)):
        type_id = rng.choice(source_types)
        name = f"S{n}"
        unit = descriptions[("source", type_id)]
        unit_targets = [(key, kind, new_uuid()) for key, kind in unit.targets]
        uuid = new_uuid()
        source_uuids.append(uuid)
        sources.append(source_xml(f"s{n}", type_id, name, uuid, unit_targets))
        settings += random_settings(rng, name, unit)

    assignments = []
    if targets:
        for _ in range(rng.randint(1, 8)):
            assignments.append((rng.choice(source_uuids), rng.choice(targets), rng.uniform(0.0, 1.0)))
    return document_xml(devices, sources, assignments, oversampling), settings


def write_sample(path, seconds, rate=48000):
    """A 16-bit stereo WAV of a decaying chirp; a long one takes the loader a while."""
    frames = int(seconds * rate)
    data = array.array("h")
    phase = 0.0
    for i in range(frames):
        phase += 2 * 3.141592653589793 * (200 + 2000 * i / frames) / rate
        value = int(20000 * (1 - i / frames) * ((phase % 6.283185307179586) / 3.141592653589793 - 1))
        data.extend((value, -value))
    if sys.byteorder != "little":
        data.byteswap()
    body = data.tobytes()
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(body), b"WAVE", b"fmt ", 16, 1, 2, rate,
                         rate * 4, 4, 16, b"data", len(body))
    path.write_bytes(header + body)


def read_float_wav(path):
    """The samples of a 32-bit float WAV as written by the render hosts, interleaved."""
    data = path.read_bytes()
    position = 12
    while position + 8 <= len(data):
        tag, size = struct.unpack_from("<4sI", data, position)
        if tag == b"data":
            samples = array.array("f")
            samples.frombytes(data[position + 8:position + 8 + size])
            if sys.byteorder != "little":
                samples.byteswap()
            return samples
        position += 8 + size + (size & 1)
    return array.array("f")


def compare(reference, other):
    """None when the files are identical, else (first differing sample, largest difference)."""
    if reference.read_bytes() == other.read_bytes():
        return None
    a, b = read_float_wav(reference), read_float_wav(other)
    first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    largest = max((abs(x - y) for x, y in zip(a, b)), default=float("inf"))
    if len(a) != len(b):
        largest = float("inf")
    return first, largest


class Load:
    """Busy loops pinned to one core, for as long as the context lasts."""

    def __init__(self, core, count):
        self.core, self.count, self.processes = core, count, []

    def __enter__(self):
        for _ in range(self.count):
            self.processes.append(subprocess.Popen(["taskset", "-c", str(self.core), sys.executable, "-c", "while True: pass"]))
        return self

    def __exit__(self, *args):
        for process in self.processes:
            process.kill()
        for process in self.processes:
            process.wait()


def render_all(commands, pinned_core=None):
    """Starts every command at once and waits for all; returns their exit codes."""
    prefix = ["taskset", "-c", str(pinned_core)] if pinned_core is not None else []
    processes = [subprocess.Popen(prefix + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE) for command in commands]
    results = []
    for process in processes:
        out, err = process.communicate()
        results.append((process.returncode, out.decode(errors="replace") + err.decode(errors="replace")))
    return results


def check(name, command_for, folder, args, load, may_be_refused=False):
    """Renders idle, then args.runs times at once on the loaded core; prints and returns agreement.
    Only a document that may be refused (a fuzz seed) passes when the tool refuses it (exit 2)."""
    idle = folder / f"{name}.idle.wav"
    [(code, text)] = render_all([command_for(idle)])
    if not idle.exists():
        refused = may_be_refused and code == 2
        print(f"{name}: idle render {'refused' if refused else 'failed'} (exit {code}): {text.strip()[-300:]}")
        return refused
    loaded = [folder / f"{name}.loaded{i}.wav" for i in range(args.runs)]
    results = render_all([command_for(path) for path in loaded], args.core)
    agreed = True
    for path, (code, text) in zip(loaded, results):
        if not path.exists():
            print(f"{name}: loaded render failed (exit {code}): {text.strip()[-300:]}")
            agreed = False
            continue
        difference = compare(idle, path)
        if difference is not None:
            agreed = False
            print(f"{name}: {path.name} differs from the idle render from sample {difference[0]} on, "
                  f"largest difference {difference[1]:.6g}")
        path.unlink()
    print(f"{name}: {'agrees' if agreed else 'DIFFERS'}", flush=True)
    idle.unlink()
    return agreed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(REPOSITORY / "build"))
    parser.add_argument("--documents", type=int, default=10, help="random documents")
    parser.add_argument("--devices", type=int, default=20, help="devices per random document")
    parser.add_argument("--oversampling", type=int, default=2, help="0 off, 1 2x, 2 4x (random documents)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=1.0)
    parser.add_argument("--runs", type=int, default=2, help="renders at once on the loaded core")
    parser.add_argument("--core", type=int, default=min(7, (os.cpu_count() or 1) - 1))
    parser.add_argument("--busy", type=int, default=4, help="busy loops on the loaded core")
    parser.add_argument("--sample", action="store_true", help="one Sample device per random document")
    parser.add_argument("--sample-seconds", type=float, default=30.0, help="length of the Sample device's file")
    parser.add_argument("--no-fixed", action="store_true", help="skip the mode, example and corpus documents")
    parser.add_argument("--plugin", action="store_true", help="also every mode through the plug-in")
    parser.add_argument("--keep", help="folder to keep the documents in")
    args = parser.parse_args()

    build = pathlib.Path(args.build)
    render = str(build / "tools" / "tarvex_render")
    plugin_render = str(build / "tools" / "quorvane_render")
    folder = pathlib.Path(args.keep) if args.keep else pathlib.Path(tempfile.mkdtemp(prefix="offline-renders-"))
    folder.mkdir(parents=True, exist_ok=True)

    try:
        sample_file = None
        if args.sample:
            sample_file = folder / "sample.wav"
            write_sample(sample_file, args.sample_seconds)

        documents = []  # (name, path, settings, may be refused)
        if not args.no_fixed:
            for path in sorted((REPOSITORY / "resources" / "modes").glob("*.xml")):
                documents.append((path.stem, path, ["Gain Wet/gain=1"], False))
            documents.append(("example", REPOSITORY / "resources" / "examples" / "example.xml", ["Macro 1/midx=0"], False))
            for path in sorted((REPOSITORY / "tests" / "fuzz" / "corpus" / "engine_document").glob("*.xml")):
                if not path.stem.startswith("mode_"):
                    documents.append(("corpus_" + path.stem, path, [], True))

        if args.documents > 0:
            device_types, source_types = unit_types(render)
            descriptions = describe_types(render, folder,
                                          [t for t in device_types if t not in SKIPPED_DEVICE_TYPES],
                                          [t for t in source_types if t not in SKIPPED_SOURCE_TYPES])
            if args.sample:
                descriptions[("device", SAMPLE_DEVICE_TYPE)] = UnitDescription()
            rng = random.Random(args.seed)
            for index in range(args.documents):
                xml, settings = random_document(rng, index, descriptions, args.devices, args.oversampling, sample_file)
                path = folder / f"random_{args.seed}_{index}.xml"
                path.write_text(xml)
                documents.append((path.stem, path, settings, False))

        agreed = True
        with Load(args.core, args.busy) as load:
            for name, path, settings, may_be_refused in documents:
                def command_for(output, path=path, settings=settings):
                    command = [render, str(path), "--signal", "noise", "--seconds", str(args.seconds),
                               "--quiet", "--output", str(output)]
                    for setting in settings:
                        command += ["--set", setting]
                    return command
                agreed = check(name, command_for, folder, args, load, may_be_refused) and agreed

            if args.plugin:
                for mode in ["1-Band Nice", "2-Band Nice", "3-Band Stress"]:
                    def plugin_command(output, mode=mode):
                        return [plugin_render, "--mode", mode, "--linear-phase", "on", "--oversample", "4x", "--align",
                                "--seconds", str(args.seconds), "--quiet", "--output", str(output)]
                    agreed = check("plugin " + mode, plugin_command, folder, args, load) and agreed

        print("all renders agree" if agreed else "some renders differ")
        return 0 if agreed else 1
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
