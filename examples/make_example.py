#!/usr/bin/env python3
"""Makes examples/phrase.wav: a short spoken phrase with a cue region and a
label around each word. Needs espeak-ng and sox; the result is committed, so
building the program never runs this."""
import os
import struct
import subprocess
import tempfile

WORDS = ["can", "you", "hear", "me", "now"]
RATE = 22050
GAP = int(0.12 * RATE)  # frames of silence between words


def word_samples(word, folder):
    raw = os.path.join(folder, word + ".wav")
    trimmed = os.path.join(folder, word + "-t.raw")
    subprocess.run(["espeak-ng", "-s", "150", "-v", "en", "-w", raw, word], check=True)
    subprocess.run(["sox", raw, "-r", str(RATE), "-b", "16", "-c", "1", "-e", "signed", "-t", "raw", trimmed,
                    "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse"],
                   check=True)
    with open(trimmed, "rb") as f:
        return f.read()


def chunk(tag, payload):
    data = tag + struct.pack("<I", len(payload)) + payload
    return data + (b"\0" if len(payload) % 2 else b"")


def text_chunk(tag, cue_id, text):
    body = text.encode("ascii") + b"\0"
    if len(body) % 2:
        body += b"\0"
    return chunk(tag, struct.pack("<I", cue_id) + body)


def main():
    with tempfile.TemporaryDirectory() as folder:
        samples = bytearray(b"\0\0" * GAP)
        cues = []
        for i, word in enumerate(WORDS, start=1):
            data = word_samples(word, folder)
            start = len(samples) // 2
            samples += data
            cues.append((i, start, len(data) // 2, word))
            samples += b"\0\0" * GAP
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    cue = struct.pack("<I", len(cues)) + b"".join(
        struct.pack("<II4sIII", cid, pos, b"data", 0, 0, pos) for cid, pos, _, _ in cues)
    adtl = b"adtl"
    for cid, _, length, word in cues:
        adtl += chunk(b"ltxt", struct.pack("<III4H", cid, length, int.from_bytes(b"rgn ", "little"), 0, 0, 0, 0))
        adtl += text_chunk(b"labl", cid, word)
        adtl += text_chunk(b"note", cid, "word %d" % cid)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", bytes(samples)) + chunk(b"cue ", cue) + chunk(b"LIST", adtl)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "phrase.wav")
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
