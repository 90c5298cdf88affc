#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz corpora: small sample files (WAV, AIFF, AIFF-C, FLAC,
".rwav") for the sample and impulse-response readers, and stored user curves. Run from anywhere;
the files go to tests/fuzz/corpus/<target>/."""

import math
import pathlib
import struct

corpus = pathlib.Path(__file__).resolve().parent / "corpus"


def tone(frames, channels, scale):
    return [[int(scale * math.sin(0.05 * (i + 1) * (c + 1))) for c in range(channels)] for i in range(frames)]


def chunk(tag, body, big_endian=False):
    size = struct.pack(">I" if big_endian else "<I", len(body))
    return tag + size + body + (b"\0" if len(body) % 2 else b"")


def wav(channels=1, bits=16, frames=64, rate=44100, float32=False, extensible=False, extra=b""):
    block = channels * bits // 8
    tag = 0xFFFE if extensible else (3 if float32 else 1)
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if extensible:
        guid = struct.pack("<I", 3 if float32 else 1) + bytes.fromhex("00001000800000aa00389b71")
        fmt += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) + guid
    data = bytearray()
    if float32:
        for frame in tone(frames, channels, 1000):
            data += b"".join(struct.pack("<f", s / 1000) for s in frame)
    else:
        scale = (1 << (bits - 1)) - 1
        for frame in tone(frames, channels, scale):
            for s in frame:
                data += (s + 128).to_bytes(1, "little") if bits == 8 else s.to_bytes(bits // 8, "little", signed=True)
    body = b"WAVE" + chunk(b"fmt ", fmt) + extra + chunk(b"data", bytes(data))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def smpl(root=60, loop_start=8, loop_end=40, loop_type=0):
    head = struct.pack("<IIIIIIIII", 0, 0, 22675, root, 0x80000000, 0, 0, 1, 0)
    return chunk(b"smpl", head + struct.pack("<IIIIII", 0, loop_type, loop_start, loop_end, 0, 0))


def extended80(value):
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value / 2 ** exponent * (1 << 63))
    return struct.pack(">HQ", exponent + 16383, mantissa)


def aiff(channels=1, bits=16, frames=64, rate=44100.0, compression=None, extra=b""):
    comm = struct.pack(">hIh", channels, frames, bits) + extended80(rate)
    form = b"AIFF"
    little = False
    if compression is not None:
        form = b"AIFC"
        comm += compression + b"\x00\x00"
        little = compression == b"sowt"
    scale = (1 << (bits - 1)) - 1
    data = b"".join(s.to_bytes(bits // 8, "little" if little else "big", signed=True)
                    for frame in tone(frames, channels, scale) for s in frame)
    body = form + chunk(b"COMM", comm, True) + extra + chunk(b"SSND", struct.pack(">II", 0, 0) + data, True)
    return b"FORM" + struct.pack(">I", len(body)) + body


def aiff_loop():
    marks = struct.pack(">H", 2) + struct.pack(">HI", 1, 4) + b"\x01a\x00" + struct.pack(">HI", 2, 30) + b"\x01b\x00"
    inst = struct.pack(">bbbbbbh", 60, 0, 0, 127, 0, 127, 0) + struct.pack(">hhh", 1, 1, 2) + struct.pack(">hhh", 0, 0, 0)
    return aiff(extra=chunk(b"MARK", marks, True) + chunk(b"INST", inst, True))


def crc8(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def flac(channels=1, frames=64, rate=44100):
    """One frame of verbatim 16-bit subframes."""
    info = struct.pack(">HH", frames, frames) + (0).to_bytes(3, "big") + (0).to_bytes(3, "big")
    packed = (rate << 44) | ((channels - 1) << 41) | (15 << 36) | frames
    info += packed.to_bytes(8, "big") + bytes(16)
    stream = b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info
    # Sync, fixed block size, block size from the 16-bit field, rate from STREAMINFO, 16 bits.
    header = bytes([0xFF, 0xF8, 0x70, ((channels - 1) << 4) | 0x08, 0x00]) + struct.pack(">H", frames - 1)
    header += bytes([crc8(header)])
    body = b""
    samples = tone(frames, channels, 20000)
    for c in range(channels):
        body += b"\x02" + b"".join(struct.pack(">h", frame[c]) for frame in samples)
    frame = header + body
    frame += struct.pack(">H", crc16(frame))
    return stream + frame


def rwav(inner, pairs):
    head = b"RWAV\0" + struct.pack("<ii", 1, len(pairs))
    head += b"".join(struct.pack("<dd", a, b) for a, b in pairs)
    return head + b"VAWR\0" + inner


def curve(points, count=None):
    count = len(points) if count is None else count
    return struct.pack("<i", count) + b"".join(struct.pack("<fff", *p) for p in points)


def write(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


samples = {
    "pcm16_mono.wav": wav(),
    "pcm8_mono.wav": wav(bits=8),
    "pcm24_stereo_extensible.wav": wav(channels=2, bits=24, extensible=True),
    "float32_stereo.wav": wav(channels=2, bits=32, float32=True, rate=48000),
    "pcm16_loop_root.wav": wav(frames=48, extra=smpl()),
    "pcm16_mono.aiff": aiff(),
    "pcm24_stereo.aiff": aiff(channels=2, bits=24, rate=96000.0),
    "pcm16_loop.aiff": aiff_loop(),
    "sowt.aifc": aiff(compression=b"sowt"),
    "pcm16_mono.flac": flac(),
    "pcm16_stereo.flac": flac(channels=2, rate=48000),
    "two_pairs.rwav": rwav(wav(frames=20), [(0.0, 0.0), (1.0, 0.5)]),
    # A category tag cut off at the end of its chunk (the framework's reader looked past it).
    "aiff_category_tag_at_end.aiff": aiff(extra=chunk(b"cate", bytes(4) + b"Ro", True)),
}
for name, data in samples.items():
    write("sample_file", name, data)

responses = {
    "impulse_mono.wav": wav(frames=256, rate=48000),
    "decay_stereo_44k1.wav": wav(channels=2, frames=512),
    "float32_96k.wav": wav(bits=32, float32=True, frames=300, rate=96000),
    "response_22k05.aiff": aiff(channels=2, frames=200, rate=22050.0),
    "response.flac": flac(frames=128),
}
for name, data in responses.items():
    write("impulse_response", name, data)

curves = {
    "default.bin": curve([(0, 0, 0), (1, 1, 0)]),
    "three_points_bent.bin": curve([(0, 0, 0.5), (0.5, 0.8, -0.7), (1, 0.2, 0)]),
    "s_shape.bin": curve([(0, 0, -0.3), (0.2, 0.1, 0.6), (0.5, 0.5, -0.6), (0.8, 0.9, 0.3), (1, 1, 0)]),
    "steps.bin": curve([(0, 0, 0), (0.5, 0, 0), (0.5, 1, 0), (1, 1, 0)]),
    "out_of_range.bin": curve([(0, 5, 0), (0.5, -2, 9), (1, 1, 9)]),
    "count_mismatch.bin": curve([(0, 0, 0), (1, 1, 0)], count=3),
    "falling_x.bin": curve([(0, 0, 0), (0.7, 0.5, 0), (0.3, 0.5, 0), (1, 1, 0)]),
}
for name, data in curves.items():
    write("user_curve", name, data)
