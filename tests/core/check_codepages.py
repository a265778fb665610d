#!/usr/bin/env python3
"""Checks the program's code-page conversions (932, 936, 949, 950) against the iconv program.

Every single-byte character and every two-byte sequence in the lead and trail ranges is tried. Where Python's own
codec and iconv agree that the bytes are one character, the program must give that character, and back
from UTF-8 the bytes iconv gives; where both agree the bytes are no character, the program must give
U+FFFD. Usage: check_codepages.py <codepage-tool>
"""
import subprocess
import sys

PAGES = {932: ("cp932", "CP932"), 936: ("gbk", "GBK"), 949: ("cp949", "CP949"), 950: ("cp950", "CP950")}


def run(argv, data):
    return subprocess.run(argv, input=data, stdout=subprocess.PIPE, check=True).stdout


def candidates(codec):
    # Single bytes only where they are characters: a lone lead byte would take the line's end with it.
    singles = [bytes([b]) for b in range(0x20, 0x100) if b != 0x7F and python_char(bytes([b]), codec)]
    doubles = [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF) if trail != 0x7F]
    return singles + doubles


def python_char(raw, codec):
    try:
        text = raw.decode(codec)
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def iconv_lines(samples, iconv_name, chunk=512):
    """iconv's text of each sample, None where iconv does not keep the sample on its own line."""
    decode = ["iconv", "-c", "-f", iconv_name, "-t", "UTF-8"]
    result = []
    for start in range(0, len(samples), chunk):
        part = samples[start:start + chunk]
        out = subprocess.run(decode, input=b"\n".join(part) + b"\n", stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.split(b"\n")
        if len(out) == len(part) + 1:
            result += [line.decode("utf-8") for line in out[:-1]]
            continue
        # A sample here swallowed its line's end: each on its own.
        for raw in part:
            one = subprocess.run(decode, input=raw + b"\n", stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout.split(b"\n")
            result.append(one[0].decode("utf-8") if len(one) == 2 else None)
    return result


def check(tool, page, codec, iconv_name):
    samples = candidates(codec)
    blob = b"\n".join(samples) + b"\n"
    theirs = iconv_lines(samples, iconv_name)
    ours = run([tool, "to-utf8", str(page)], blob).decode("utf-8").split("\n")
    if len(ours) != len(samples) + 1:
        return [f"{page}: {len(ours)} lines for {len(samples)} samples"]
    faults, valid, invalid, disputed = [], [], 0, 0
    for raw, mine, ref in zip(samples, ours, theirs):
        py = python_char(raw, codec)
        if py is not None and ref == py:
            valid.append(ref)
            if mine != ref:
                faults.append(f"{page} {raw.hex()}: ours {mine!r}, iconv {ref!r}")
        elif py is None and ref == "":
            invalid += 1
            if "\ufffd" not in mine:
                faults.append(f"{page} {raw.hex()}: not a character, ours {mine!r}")
        else:
            disputed += 1  # Python and iconv differ here: neither is a reference
    # Back from UTF-8: the same bytes as iconv gives for every character of the code page.
    text = ("\n".join(valid) + "\n").encode("utf-8")
    back_theirs = run(["iconv", "-f", "UTF-8", "-t", iconv_name], text).split(b"\n")
    back_ours = run([tool, "from-utf8", str(page)], text).split(b"\n")
    if back_ours != back_theirs:
        diff = [(c, o, t) for c, o, t in zip(valid, back_ours, back_theirs) if o != t]
        faults.append(f"{page}: from UTF-8 differs for {len(diff)} characters, first {diff[:3]!r}")
    # A character the code page lacks becomes '?'.
    if run([tool, "from-utf8", str(page)], "\U00020000\n".encode("utf-8")) != b"?\n":
        faults.append(f"{page}: a character outside the code page is not '?'")
    print(f"{page}: {len(valid)} characters, {invalid} non-characters, {disputed} left out")
    if len(valid) < 7000 or invalid < 100:
        faults.append(f"{page}: too few samples compared")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    faults = []
    for page, (codec, iconv_name) in PAGES.items():
        faults += check(sys.argv[1], page, codec, iconv_name)
    for f in faults[:40]:
        print("FAULT", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
