"""The registry of the prefix, read and written with Wine's own reg.exe."""

import re

from bench_wine import ansi_codec, run

__all__ = ["reg_add", "reg_query", "reg_key_exists", "reg_delete"]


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


def reg_query(key, name=None):
    """Read a value with `wine reg query` -> (kind, data text) or None when the key or the value is
    missing. name None: the key's default value. Data as reg prints it (REG_DWORD as 0x..)."""
    args = ["reg", "query", key] + (["/v", name] if name is not None else ["/ve"])
    res = run(args)
    if res.code != 0:
        return None
    for line in res.raw.decode(ansi_codec(), "replace").splitlines():
        match = re.match(r"^    (.*?)    (REG_[A-Z_]+)(?:    (.*))?$", line.rstrip("\r"))
        if match:
            label, kind, data = match.group(1), match.group(2), match.group(3) or ""
            if (name is None and label == "(Default)") or (
                    name is not None and label.lower() == name.lower()):
                return kind, data
    return None


def reg_key_exists(key):
    """True when `wine reg query key` finds the key."""
    return run(["reg", "query", key]).code == 0


def reg_delete(key, name=None):
    """Delete a value (or, with name None, the whole key); a missing key or value is no error."""
    args = ["reg", "delete", key, "/f"] + (["/v", name] if name is not None else [])
    run(args)
