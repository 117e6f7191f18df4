"""The exceptions and the warning of the package."""

from __future__ import annotations


class TableWarning(UserWarning):
    """A message of the table library, such as a damaged row left out or a
    row count the index could not hold.

    >>> import warnings
    >>> with warnings.catch_warnings():
    ...     warnings.simplefilter("error", vpftable.TableWarning)  # raised, not shown
    ...     len(vpftable.open("samples/edg"))
    12
    """


class DamagedRowError(ValueError):
    """A row the library cannot read: its bytes run past the end of the
    file, its element counts are impossible, or the index puts it outside
    the table file.  ``row``, ``path`` and ``reason`` say which and why.

    >>> error = vpftable.DamagedRowError(2, "edg", "past the end of the file")
    >>> str(error), error.row
    ('edg: row 2 is damaged (past the end of the file)', 2)
    """

    def __init__(self, row: int, path: str, reason: str = "") -> None:
        message = f"{path}: row {row} is damaged"
        if reason:
            message += f" ({reason})"
        super().__init__(message)
        self.row = row
        self.path = path
        self.reason = reason

    def __reduce__(self) -> tuple[type[DamagedRowError], tuple[int, str, str]]:
        return (type(self), (self.row, self.path, self.reason))


class DamagedTableError(ValueError):
    """A table whose index gives fewer rows than its table file holds: an
    index cut short or emptied, or a row count that disagrees with the
    entries."""

    def __init__(self, path: str, index: str, count: int, entries: int, rows: int) -> None:
        super().__init__(shortfall_text(path, index, count, entries, rows))
        self.path = path
        self.index = index
        self.count = count
        self.entries = entries
        self.rows = rows

    def __reduce__(self) -> tuple[type[DamagedTableError], tuple[str, str, int, int, int]]:
        return (type(self), (self.path, self.index, self.count, self.entries, self.rows))


def shortfall_text(path: str, index: str, count: int, entries: int, rows: int) -> str:
    """What an index that loses rows is said to be."""
    text = f"{path}: index {index} holds {entries} {'entry' if entries == 1 else 'entries'}"
    if count != entries:
        text += f" (its count says {count})"
    return text + f" for the {rows} {'row' if rows == 1 else 'rows'} the table file holds"


class NotATableError(OSError):
    """A file whose header the library rejects: not a VPF table.

    >>> try:
    ...     vpftable.open("samples/src/edg.def")
    ... except vpftable.NotATableError as error:
    ...     print(error.filename, "-", error.strerror)
    samples/src/edg.def - not a VPF table
    """

    def __init__(self, path: str, reason: str = "") -> None:
        message = f"{path}: not a VPF table"
        if reason:
            message += f" ({reason})"
        super().__init__(message)
        self.filename = path
        self.strerror = "not a VPF table"
        self.reason = reason

    def __str__(self) -> str:
        return str(self.args[0])

    def __reduce__(self) -> tuple[type[NotATableError], tuple[str, str]]:
        return (type(self), (self.filename, self.reason))


class NotADatabaseError(OSError):
    """A directory that is none of a VPF database, library or coverage.

    >>> try:
    ...     vpftable.open_database("samples/src")
    ... except vpftable.NotADatabaseError as error:
    ...     print(error.filename, "-", error.strerror)
    samples/src - not a VPF database
    """

    def __init__(self, path: str, reason: str = "") -> None:
        message = f"{path}: not a VPF database"
        if reason:
            message += f" ({reason})"
        super().__init__(message)
        self.filename = path
        self.strerror = "not a VPF database"
        self.reason = reason

    def __str__(self) -> str:
        return str(self.args[0])

    def __reduce__(self) -> tuple[type[NotADatabaseError], tuple[str, str]]:
        return (type(self), (self.filename, self.reason))


class DamagedFeatureError(ValueError):
    """A feature the database layer cannot assemble: a missing tile, a
    damaged primitive table, a ring that does not close.  ``feature_class``,
    ``id`` (0 for damage of the class's join table) and ``reason`` say
    which and why.

    >>> error = vpftable.DamagedFeatureError("LAKEA", 2, "a ring does not close")
    >>> str(error)
    'feature class LAKEA: feature 2 is damaged (a ring does not close)'
    """

    def __init__(self, feature_class: str, id: int, reason: str = "") -> None:
        message = f"feature class {feature_class}: feature {id} is damaged"
        if reason:
            message += f" ({reason})"
        super().__init__(message)
        self.feature_class = feature_class
        self.id = id
        self.reason = reason

    def __reduce__(self) -> tuple[type[DamagedFeatureError], tuple[str, int, str]]:
        return (type(self), (self.feature_class, self.id, self.reason))
