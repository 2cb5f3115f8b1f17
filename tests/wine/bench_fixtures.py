"""The fixture DLLs standing in for the system's password services: the fake MPR.DLL and
PASSWORD.CPL put into the prefix's system directory, the answers they give and what they
record."""

import os
import shutil

from bench_store import reg_add, reg_delete
from bench_wine import bench_dir, program, system_dir

__all__ = [
    "MPR_KEY", "install_fake_mpr", "remove_fake_mpr", "mpr_calls", "install_fake_password_cpl",
    "set_password_answer", "remove_fake_password_cpl", "password_calls",
]

MPR_KEY = r"HKCU\Software\Wine\DllOverrides"


def _fixture_file(name):
    return os.path.join(bench_dir(), name)


def _remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def install_fake_mpr():
    """Put the fake MPR.DLL in place: copied into the system directory (the original kept aside)
    and made native-first for mpr (DllOverrides mpr=native,builtin). Clears earlier records."""
    target = os.path.join(system_dir(), "mpr.dll")
    backup = _fixture_file("mpr.dll.original")
    if not os.path.exists(backup) and os.path.exists(target):
        shutil.copy2(target, backup)
    shutil.copy2(program("fake_mpr", "mpr.dll"), target)
    reg_add(MPR_KEY, "mpr", "native,builtin")
    _remove(_fixture_file("mpr_calls.txt"))


def remove_fake_mpr():
    """Undo install_fake_mpr(): Wine's own mpr again."""
    reg_delete(MPR_KEY, "mpr")
    backup = _fixture_file("mpr.dll.original")
    if os.path.exists(backup):
        shutil.copy2(backup, os.path.join(system_dir(), "mpr.dll"))


def mpr_calls():
    """Calls recorded by the fake PwdChangePasswordA -> list of {provider, owner, value1, value2}."""
    return _records("mpr_calls.txt")


def install_fake_password_cpl(answer=1):
    """Copy the fake PASSWORD.CPL into the system directory; VerifyScreenSavePwd will answer
    `answer`."""
    shutil.copy2(program("fake_password_cpl", "password.cpl"),
                 os.path.join(system_dir(), "password.cpl"))
    set_password_answer(answer)
    _remove(_fixture_file("password_calls.txt"))


def set_password_answer(answer, delay_ms=0):
    """What the fake VerifyScreenSavePwd returns from now on (read at each call), after pumping
    messages for delay_ms (as a real password dialog's loop would)."""
    with open(_fixture_file("password_answer.txt"), "w") as f:
        f.write("%d %d\n" % (answer, delay_ms))


def remove_fake_password_cpl():
    """Remove the fake PASSWORD.CPL from the system directory (Wine has none of its own)."""
    _remove(os.path.join(system_dir(), "password.cpl"))


def password_calls():
    """Calls recorded by the fake VerifyScreenSavePwd -> list of {hwnd, answer}."""
    return _records("password_calls.txt")


def _records(name):
    """Lines 'key=value key=value' of a record file -> list of dicts (ints where numeric)."""
    try:
        with open(_fixture_file(name), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    records = []
    for line in lines:
        fields = dict(item.split("=", 1) for item in line.split())
        records.append({k: int(v) if v.lstrip("-").isdigit() else v for k, v in fields.items()})
    return records
