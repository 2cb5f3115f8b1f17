"""The registry of the prefix, read and written with Wine's own reg.exe and regedit.exe, and the
saver's settings store and password switch in it."""

import os
import re

from bench_wine import ansi_codec, bench_dir, run, windows_path

__all__ = [
    "STORE_ROOT", "STORE_KEY", "DESKTOP_KEY", "reg_add", "reg_query", "reg_values",
    "reg_key_exists", "reg_delete", "import_reg4", "set_store", "store_values",
    "set_password_switch", "QUIET_SCENE",
]

STORE_ROOT = r"HKCU\Software\NimbraScreenSaver"
STORE_KEY = STORE_ROOT + r"\VedadaZeraz"  # the section holding the seventeen settings
DESKTOP_KEY = r"HKEY_USERS\.Default\Control Panel\Desktop"

# A light scene for the saver's input tests: trees on a plain fill scrolling down, nothing flying.
QUIET_SCENE = {"Desktop": 0, "Fills": 1, "Bitmap": 0, "LBack": 0x00336699, "Wood": 1,
               "WNum": 30, "BSpeed": 3, "PNum": 0, "KNum": 0, "Kumo": 0, "Bigplane": 0}


def reg_add(key, name=None, value="", kind="REG_SZ"):
    """Set a value with `wine reg add` (name None: the key's default value; value None: only
    create the key). kind: REG_SZ, REG_DWORD (value int or text), REG_EXPAND_SZ, REG_BINARY
    (value hex text), REG_MULTI_SZ."""
    args = ["reg", "add", key, "/f"]
    if value is not None:
        args += (["/v", name] if name is not None else ["/ve"]) + ["/t", kind, "/d", str(value)]
    res = run(args)
    if res.code != 0:
        raise AssertionError("reg add %s %s failed: %r" % (key, name, res))


def _values(res):
    """(name, kind, data) of each value line `wine reg query` printed; the default value's name
    is None."""
    for line in res.raw.decode(ansi_codec(), "replace").splitlines():
        match = re.match(r"^    (.*?)    (REG_[A-Z_]+)(?:    (.*))?$", line.rstrip("\r"))
        if match:
            label = None if match.group(1) == "(Default)" else match.group(1)
            yield label, match.group(2), match.group(3) or ""


def reg_query(key, name=None):
    """Read a value with `wine reg query` -> (kind, data text) or None when the key or the value is
    missing. name None: the key's default value. Data as reg prints it (REG_DWORD as 0x..)."""
    args = ["reg", "query", key] + (["/v", name] if name is not None else ["/ve"])
    res = run(args)
    if res.code != 0:
        return None
    for label, kind, data in _values(res):
        if label == name or (label is not None and name is not None
                             and label.lower() == name.lower()):
            return kind, data
    return None


def reg_values(key):
    """Every named value of a key -> {name: (kind, data text)}; {} when the key is missing."""
    res = run(["reg", "query", key])
    if res.code != 0:
        return {}
    return {label: (kind, data) for label, kind, data in _values(res) if label is not None}


def reg_key_exists(key):
    """True when `wine reg query key` finds the key."""
    return run(["reg", "query", key]).code == 0


def reg_delete(key, name=None):
    """Delete a value (or, with name None, the whole key); a missing key or value is no error."""
    args = ["reg", "delete", key, "/f"] + (["/v", name] if name is not None else [])
    run(args)


def import_reg4(key, lines):
    """Import value lines ('"Name"="text"', '"Name"=hex(1):31,32', ...) into `key` with regedit,
    from a REGEDIT4 file in the ANSI code page (hex(1) data are ANSI bytes)."""
    root = key.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1)
    path = os.path.join(bench_dir(), "import.reg")
    with open(path, "w", encoding=ansi_codec(), newline="\r\n") as f:
        f.write("REGEDIT4\n\n[%s]\n" % root)
        f.writelines(line + "\n" for line in lines)
    res = run(["regedit", "/s", windows_path(path)])
    if res.code != 0:
        raise AssertionError("regedit import failed: %r" % res)


def set_store(values):
    """The settings store holding exactly `values` ({name: value}, each as REG_SZ text), written
    in one regedit call; set_store({}) leaves no store at all."""
    reg_delete(STORE_ROOT)
    if values:
        import_reg4(STORE_KEY, ["%s=%s" % (_reg4_text(name), _reg4_text(value))
                                for name, value in values.items()])


def _reg4_text(value):
    """A name or a text as a .reg file quotes it."""
    return '"%s"' % str(value).replace("\\", "\\\\").replace('"', '\\"')


def store_values():
    """Every value of the settings section -> {name: (kind, data text)}; {} when it is missing."""
    return reg_values(STORE_KEY)


def set_password_switch(value, kind="REG_DWORD"):
    """ScreenSaveUsePassword under HKEY_USERS; None removes the whole key."""
    reg_delete(DESKTOP_KEY)
    if value is not None:
        reg_add(DESKTOP_KEY, "ScreenSaveUsePassword", value, kind)
