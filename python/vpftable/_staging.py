"""A table written beside its path and put in its place only when whole,
so that a failed write leaves the old table and index as they were."""

from __future__ import annotations

import os
import shutil
import stat
import tempfile
from typing import Optional


class Staging:
    """Where a new table is written: its own name in a private directory
    made beside the target, so that the index the library names after the
    table goes there too.  A target that exists and is not a regular file
    (a device, a FIFO) is written in place and never removed or renamed
    over; a symbolic link keeps pointing where it did."""

    def __init__(self, target: bytes) -> None:
        real = os.path.realpath(target) if os.path.islink(target) else target
        self.target = real
        directory, self._name = os.path.split(real)
        self._directory = directory
        self._staging: Optional[bytes] = None
        self.path = real
        if not self._name or _is_special(real):
            return
        try:
            self._staging = tempfile.mkdtemp(
                prefix=b"." + self._name + b".part-", dir=directory or b"."
            )
        except OSError as error:
            raise OSError(error.errno, error.strerror, os.fsdecode(target)) from None
        self.path = os.path.join(self._staging, self._name)

    def public_name(self, path: bytes) -> bytes:
        """A path the library was given, as the user knows it."""
        if self._staging is None or not path.startswith(self._staging + b"/"):
            return path
        return os.path.join(self._directory, path[len(self._staging) + 1 :])

    def commit(self) -> None:
        """Moves every file written over the file of its name beside the
        target (the table last), keeping the mode of a file replaced."""
        if self._staging is None:
            return
        names = sorted(os.listdir(self._staging), key=lambda name: name == self._name)
        for name in names:
            staged = os.path.join(self._staging, name)
            replaced = os.path.join(self._directory, name)
            try:
                os.chmod(staged, stat.S_IMODE(os.stat(replaced).st_mode))
            except FileNotFoundError:
                pass
            os.replace(staged, replaced)
        self.abandon()

    def abandon(self) -> None:
        """Removes what was written, unless it was moved in place."""
        if self._staging is not None:
            shutil.rmtree(self._staging, ignore_errors=True)
            self._staging = None


def _is_special(path: bytes) -> bool:
    try:
        return not stat.S_ISREG(os.stat(path).st_mode)
    except OSError:
        return False
