#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpora (corpus/<harness>/seed-*).

Beside them lie inputs that long runs found (corpus/<harness>/found-*, merged in
with -merge=1 -use_counters=0 so that each adds code the seeds do not reach);
this script leaves those alone, and so the archives of corpus/diz/made-* that
Python's library cannot write (7z), made once with libarchive's writer.
Usage: fuzz/seeds.py
"""
import os
import struct

SEP = b"\x1f\x1e\x1f"
HERE = os.path.dirname(os.path.abspath(__file__))


def fields(header, *parts):
    return bytes(header) + SEP.join(parts)


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def rdc(name, count, pad=b"\0"):
    return name[:12].ljust(12, pad) + struct.pack("<i", count)


def settings(char, count, dir1=b"", dir2=b""):
    record = bytearray(518)
    record[0:4] = bytes([2, char]) + struct.pack("<h", count)
    record[4:6] = dir1[:1].ljust(1, b"\0") + dir2[:1].ljust(1, b"\0")
    record[6] = len(dir1)
    record[7:7 + len(dir1)] = dir1
    record[262] = len(dir2)
    record[263:263 + len(dir2)] = dir2
    return bytes(record)


PLUS = b"   +"
BAR = b" " * 31 + b"|"
LONG = b"x" * 300

LIST = crlf(b"FILE.ZIP     Sample text", PLUS + b"more text", PLUS + b"and more",
            b"OTHER.ZIP    Other file", PLUS + b"other's more")


def lookup():
    h = lambda flags=0, back=0: [flags] + list(struct.pack("<H", back))
    return {
        "basic": fields(h(), b"FILE.ZIP", PLUS, LIST),
        "small-letters-lf-cr": fields(h(), b"File.Zip", PLUS,
                                      b"file.zip  one\n   +two\r   +three\r\nx.zip\n"),
        "whole-name": fields(h(), b"README", PLUS,
                             crlf(b"README.TXT   text", b"README       the one", PLUS + b"more",
                                  b"README\tby tab", b"README")),
        "ctrl-z": fields(h(), b"FILE.ZIP", PLUS,
                         crlf(b"FILE.ZIP     first") + b"FILE.ZIP  cut\x1aFILE.ZIP     hidden\r\n"),
        "ctrl-z-first": fields(h(), b"A", b"\x1a", b"A  x\r\n\x1a\r\nA  y\r\n"),
        "long-lines": fields(h(), b"FILE.ZIP", PLUS,
                             crlf(b"FILE.ZIP     " + LONG, PLUS + LONG, b"FILE.ZIP" + b" " * 300 + b"\x1a")),
        "zero-bytes": fields(h(), b"FILE.ZIP", PLUS, b""),
        "empty-prefix": fields(h(), b"FILE.ZIP", b"", LIST),
        "bar-prefix": fields(h(), b"GAME.ZIP", BAR,
                             crlf(b"GAME.ZIP  A game", BAR + b"more", b" " * 30 + b"|less", BAR)),
        "spelling": fields(h(1), b"FILE.ZIP", PLUS, LIST),
        "spelling-2": fields(h(2), b"OTHER.ZIP", PLUS, LIST),
        "decoy": fields(h(3), b"FILE.ZIP", PLUS, LIST),
        "no-list": fields(h(4), b"FILE.ZIP", PLUS, LIST),
        "filler-buffer-edge": fields(h(8, 37), b"FILE.ZIP", PLUS, LIST),
        "filler-one-line": fields(h(8 | 16, 300), b"FILE.ZIP", PLUS, b"\r\n" + LIST),
        "code-page": fields(h(), "ÄPFEL.ZIP".encode(), PLUS,
                            crlf(b"\x8ePFEL.ZIP    apples", b"\x84PFEL.ZIP    small", PLUS + b"\x81ber")),
        "short-entry": fields(h(), b"A.B", b"+", crlf(b"a.b", b"+", b"A.B  12345678", b"+x")),
        "head-edges": fields(h(), b"N" * 255, b" " * 255,
                             crlf(b"N" * 255 + b" x", b" " * 255, b" " * 254, b"N" * 255 + b"\x1a")),
        "line-lengths": fields(h(), b"A", b"+",
                               crlf(b"A " + b"y" * 253, b"+" + b"z" * 255, b"+" + b"z" * 256, b"A" + b"y" * 300)
                               + b"+" + b"w" * 255 + b"\x1a"),
        "cr-lf-split": fields(h(8, 2), b"FILE.ZIP", PLUS, b"A\r\nFILE.ZIP  x\r\n" + PLUS + b"y\r\n"),
        "ctrl-z-at-edge": fields(h(8, 3), b"FILE.ZIP", PLUS, b"A\r\n\x1aFILE.ZIP  hidden\r\n"),
    }


def rewrite():
    def h(flags=0, char=ord("+"), count=3, filler_flags=0, back=0):
        return [flags, char] + list(struct.pack("<h", count)) + [filler_flags] + list(struct.pack("<H", back))
    target = crlf(b"KEEP.ZIP     kept", PLUS + b"kept too")
    return {
        "basic": fields(h(), b"FILE.ZIP", LIST, target, PLUS),
        "no-target": fields(h(8), b"FILE.ZIP", LIST, b"", PLUS),
        "target-open-line": fields(h(), b"file.zip", LIST, b"KEEP.ZIP     no line end", PLUS),
        "target-ctrl-z": fields(h(), b"FILE.ZIP", LIST, target + b"\x1a\x00tail\r\nbytes", PLUS),
        "target-open-ctrl-z": fields(h(), b"FILE.ZIP", LIST, b"KEEP.ZIP  x\x1aafter", PLUS),
        "source-ctrl-z": fields(h(), b"FILE.ZIP", LIST + b"\x1aFILE.ZIP     behind\r\n", target, PLUS),
        "stale-source-empty": fields(h(1 << 4), b"FILE.ZIP", LIST, target, PLUS),
        "stale-source-content": fields(h(2 << 4), b"FILE.ZIP", LIST, target, PLUS, b"only copy\r\n"),
        "stale-target-ctrl-z": fields(h(2 << 6), b"FILE.ZIP", LIST, target + b"\x1a", PLUS, b"only copy"),
        "stale-target-empty": fields(h(1 << 6), b"FILE.ZIP", LIST, b"\x1a", PLUS),
        "no-source": fields(h(4), b"FILE.ZIP", LIST, target, PLUS),
        "nothing": fields(h(4 | 8), b"FILE.ZIP", LIST, b"", PLUS),
        "two-entries": fields(h(), b"FILE.ZIP", crlf(b"FILE.ZIP  one", PLUS + b"x", b"FILE.ZIP  two",
                                                     b"other", b"FILE.ZIP  three", PLUS + b"y"), target, PLUS),
        "whole-name": fields(h(), b"README", crlf(b"README.TXT  keep", b"README  go", PLUS + b"go",
                                                  b"README.DOC  keep"), b"", PLUS),
        "long-lines": fields(h(), b"FILE.ZIP", crlf(b"FILE.ZIP  " + LONG, PLUS + LONG, LONG + b"y"),
                             LONG, PLUS + b"x" * 260),
        "spelling": fields(h(1 | (1 << 4)), b"FILE.ZIP", LIST, target, PLUS),
        "spelling-2": fields(h(2), b"FILE.ZIP", LIST, target + b"\x1a", PLUS),
        "decoy": fields(h(3), b"FILE.ZIP", LIST, target, PLUS),
        "empty-prefix": fields(h(char=1, count=0), b"FILE.ZIP", LIST, target, b""),
        "wide-prefix": fields(h(count=300), b"FILE.ZIP", crlf(b"FILE.ZIP  a", b" " * 260 + b"b", b"c"),
                              target, b" " * 255),
        "negative-count": fields(h(count=-5, char=ord("|")), b"FILE.ZIP",
                                 crlf(b"FILE.ZIP  a", b"|more", b"  |no"), target, b"|"),
        "only-entry": fields(h(), b"FILE.ZIP", crlf(b"FILE.ZIP  only", PLUS + b"more"), b"", PLUS),
        "zero-bytes": fields(h(), b"FILE.ZIP", b"", b"", PLUS),
        "line-ends": fields(h(), b"FILE.ZIP", b"a\nFILE.ZIP x\r   +y\n\rb\r\r\nc", b"t\r", PLUS),
        "filler": fields(h(filler_flags=3, back=40), b"FILE.ZIP", LIST, target + b"\x1a", PLUS),
        "filler-one-line": fields(h(filler_flags=1 | 4, back=200), b"FILE.ZIP", b"\r" + LIST, target, PLUS),
        "code-page": fields(h(), "ÄPFEL.ZIP".encode(), crlf(b"\x8ePFEL.ZIP  a", PLUS + b"b", b"\x84PFEL.ZIP c"),
                            b"", PLUS),
        "cr-lf-split": fields(h(filler_flags=3, back=2), b"FILE.ZIP", b"A\r\nFILE.ZIP  x\r\n" + PLUS + b"y\r\n",
                              b"B\r\nC", PLUS),
        "ctrl-z-at-edge": fields(h(filler_flags=3, back=3), b"FILE.ZIP", b"A\r\n\x1a" + LIST, b"B\r\n\x1aC", PLUS),
        "open-line-at-edge": fields(h(filler_flags=2, back=1), b"FILE.ZIP", LIST, b"B\x1aC", PLUS),
        "one-line-at-edge": fields(h(filler_flags=3 | 4, back=0), b"FILE.ZIP", b"\r\n" + LIST, b"\x1a", PLUS),
    }


def counter():
    h = lambda flags=0, back=0: [flags, back]
    src = rdc(b"README.TXT", 7) + rdc(b"FILE.ZIP", 42) + rdc(b"README.TXT", 9)
    tgt = rdc(b"OTHER.ZIP", 1)
    return {
        "basic": fields(h(), b"readme.txt", src, tgt),
        "fragment": fields(h(), b"FILE.ZIP", src + b"frag", tgt + b"\x01\x02\x03"),
        "twelve": fields(h(), b"FILENAME.EXT", rdc(b"FILENAME.EXT", -5) + rdc(b"FILENAME.EX", 3), b""),
        "thirteen": fields(h(), b"FILENAME.EXTX", rdc(b"FILENAME.EXT", 1), tgt),
        "space-pad": fields(h(), b"A.B", rdc(b"A.B", 1, b" ") + rdc(b"A.B", 2), tgt),
        "no-source": fields(h(4), b"FILE.ZIP", src, tgt),
        "no-target": fields(h(8), b"FILE.ZIP", src, tgt),
        "no-target-no-record": fields(h(8), b"NONE.ZIP", src, tgt),
        "stale-empty": fields(h(1 << 4), b"FILE.ZIP", src, tgt),
        "stale-content": fields(h(2 << 4), b"FILE.ZIP", src, tgt, rdc(b"X", 1)),
        "spelling": fields(h(1), b"FILE.ZIP", src, tgt),
        "spelling-2": fields(h(2 | (1 << 4)), b"FILE.ZIP", src, tgt + b"ab"),
        "decoy": fields(h(3), b"FILE.ZIP", src, tgt),
        "empty": fields(h(), b"FILE.ZIP", b"", b""),
        "empty-name": fields(h(), b"", rdc(b"", 5), tgt),
        "extremes": fields(h(), b"X", rdc(b"X", -2**31) + rdc(b"X", 2**31 - 1), tgt),
        "code-page": fields(h(), "ÄPFEL.ZIP".encode(), rdc(b"\x8ePFEL.ZIP", 3), b""),
        "filler": fields(h(64 | 128, 1), b"FILE.ZIP", src + b"f", tgt + b"g"),
        "filler-edge": fields(h(64 | 128, 0), b"FILE.ZIP", src + b"f", tgt + b"g" * 15),
        "filler-match-at-edge": fields(h(64, 1), b"README.TXT", src, b""),
    }


def settings_seeds():
    example = settings(0x2B, 3, b"C:\\", b"D:\\FILES")
    full = settings(ord("|"), 31, b"/srv/bbs/files", b"/srv/bbs/archive")
    seeds = {"example": example, "full": full}
    for size in (0, 1, 2, 4, 5, 6, 7, 261, 262, 263, 300, 517):
        seeds["short-%d" % size] = full[:size]
    seeds["long-519"] = full + b"\x07"
    seeds["marker-3"] = b"\x03" + full[1:]
    seeds["count-300"] = settings(ord("+"), 300)
    seeds["count-negative"] = settings(1, -3)
    seeds["count-extremes"] = settings(ord("+"), 32767)
    seeds["count-min"] = settings(ord("+"), -32768)
    seeds["no-char"] = settings(1, 4)
    seeds["max-strings"] = bytes([2, 0x2B, 3, 0, 0, 0]) + bytes([255]) + b"a" * 255 + bytes([255]) + b"b" * 255
    seeds["given-dirs"] = fields([], full, b"/" + b"d" * 300, b"")
    return seeds


def spaces():
    seeds = {}
    texts = [b"", b" ", b"  ", b"5", b"-3", b"$A", b"$a", b"$", b"-", b"+5", b"1a", b" 7 ", b"99", b"-9",
             b"$FFFF", b"$7FFF", b"32767", b"-32768", b"32768", b"0000000000012", b"5 5", b"\t5", b"-$5", b"$-5",
             b"--1", b"0"]
    for i, text in enumerate(texts):
        seeds["text-%02d" % i] = fields([], text, b"+", b"/srv/a", b"/srv/b")
    seeds["rule-prefix"] = fields([], b"-3", b"", b"/a", b"/b")
    seeds["rule-paths"] = fields([], b"2", b"", b"", b"/b")
    seeds["rule-number"] = fields([], b"2x", b"|", b"/a", b"/b")
    seeds["rule-path1"] = fields([], b"", b"|", b"c:\\bbs", b"/b")
    seeds["rule-path2"] = fields([], b"$A", b"", b"/a", b"1:\\")
    seeds["byte-one"] = fields([], b"", b"\x01", b"/a", b"/b")
    seeds["long-path"] = fields([], b"4", b"", b"/" + b"p" * 300, b"/b")
    return seeds


def diz():
    """Archives of the kinds the reader takes, whole and cut, and DIZ texts."""
    import gzip
    import io
    import tarfile
    import zipfile

    text = b"Ein Spiel\r\n  f\x81r zwei\r\n\r\nShareware\r\n\x1aSAUCE00"

    def zip_of(entries, method=zipfile.ZIP_DEFLATED):
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", method) as z:
            for name, data in entries:
                info = zipfile.ZipInfo(name, date_time=(1996, 5, 1, 12, 0, 0))
                info.compress_type = method
                z.writestr(info, data)
        return out.getvalue()

    def tar_gz_of(entries):
        raw = io.BytesIO()
        with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as t:
            for name, data in entries:
                info = tarfile.TarInfo(name)
                info.size = len(data)
                info.mtime = 0
                t.addfile(info, io.BytesIO(data))
        return gzip.compress(raw.getvalue(), mtime=0)

    seeds = {}
    seeds["zip-deflated"] = zip_of([("README.TXT", b"read me"), ("FILE_ID.DIZ", text)])
    seeds["zip-stored"] = zip_of([("file_id.diz", text)], zipfile.ZIP_STORED)
    seeds["zip-in-folder"] = zip_of([("sub/FILE_ID.DIZ", text), ("..\\FILE_ID.DIZ", text)])
    seeds["zip-utf8"] = zip_of([("FILE_ID.DIZ", "Für alle € und mehr\n".encode())])
    seeds["zip-cut"] = seeds["zip-deflated"][:60]
    seeds["tar-gz"] = tar_gz_of([("FILE_ID.DIZ", text)])
    seeds["text"] = text
    seeds["text-long"] = b"x" * 300 + b"\n" + b"\n".join(b"%d" % i for i in range(14))
    return seeds


def main():
    for harness, seeds in (("lookup", lookup()), ("rewrite", rewrite()), ("counter", counter()),
                           ("settings", settings_seeds()), ("spaces", spaces()), ("diz", diz())):
        folder = os.path.join(HERE, "corpus", harness)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name.startswith("seed-"):
                os.remove(os.path.join(folder, name))
        for name, data in seeds.items():
            with open(os.path.join(folder, "seed-" + name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
