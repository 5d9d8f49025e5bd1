#!/usr/bin/env python3
"""Builds resources/catalog.json, the built-in catalog, from its sources.

resources/catalog/base.json holds every member but the translation table;
resources/catalog/brands.json (written by tools/brands.py), when present,
gives the "brands" member; resources/catalog/ru/*.json each hold one area's
share of the table (English key to Russian text). The output is one line of
compact UTF-8 JSON with the members in the catalog's order. Run it after editing any source file and
commit the result: the build itself needs no Python.
"""
import json, pathlib, sys

root = pathlib.Path(__file__).resolve().parent.parent / "resources"
base = json.loads((root / "catalog" / "base.json").read_text("utf-8")) if (root / "catalog" / "base.json").exists() else {}
brands = root / "catalog" / "brands.json"
if brands.exists():
    base["brands"] = json.loads(brands.read_text("utf-8"))
ru = {}
for part in sorted((root / "catalog" / "ru").glob("*.json")):
    table = json.loads(part.read_text("utf-8"))
    if not isinstance(table, dict):
        sys.exit(f"{part.name}: expected one object of English keys to Russian texts")
    for key, value in table.items():
        # One non-text value would make the program drop the whole table.
        if not isinstance(value, str):
            sys.exit(f"{part.name}: '{key}' must map to a text")
        if key in ru and ru[key] != value:
            sys.exit(f"{part.name}: '{key}' is translated differently elsewhere")
        ru[key] = value
order = ["connectors", "skills", "brands", "plugins", "guides", "common",
         "faqGeneral", "faqConnect", "tools", "toolGroups", "ru"]
out = {}
for k in order:
    if k == "ru":
        out["ru"] = dict(sorted(ru.items()))
    elif k in base:
        out[k] = base[k]
    else:
        out[k] = {} if k in ("brands", "guides") else []
text = json.dumps(out, ensure_ascii=False, separators=(",", ":"))
(root / "catalog.json").write_text(text, "utf-8")
print(f"catalog.json: {len(text.encode('utf-8'))} bytes, {len(ru)} translations")
