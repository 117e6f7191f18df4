"""The examples in the package's docstrings, run on the sample tables."""

from __future__ import annotations

import doctest
from pathlib import Path

import pytest

import vpftable
from vpftable import _database, _errors, _features, _json, _table, _types, _writer

shapely = pytest.importorskip("shapely.geometry")

ROOT = Path(__file__).resolve().parents[2]


@pytest.mark.parametrize("module", [vpftable, _table, _types, _json, _writer, _database, _errors, _features])
def test_examples(module, monkeypatch, tmp_path):
    monkeypatch.chdir(ROOT)
    globs = {"vpftable": vpftable, "shapely": __import__("shapely"), "scratch": tmp_path}
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    for test in finder.find(module, module.__name__, extraglobs=globs):
        runner.run(test)
    failed, attempted = runner.summarize(verbose=False)
    assert failed == 0


def test_help_lists_every_attribute():
    text = _plain_help(vpftable.Table)
    for name in ("name", "description", "narrative_table", "byte_order", "variable_length",
                 "columns", "path", "closed", "column", "extent", "rows", "__geo_interface__"):
        assert f"\n |  {name}" in text, name


def _plain_help(thing: object) -> str:
    import pydoc

    return pydoc.plain(pydoc.render_doc(thing))
