#!/usr/bin/env python3
"""Writes resources/catalog/brands.json: the logo path data of the outside
services behind the Extensions page's connectors, keyed by connector id.

Source: the npm package simple-icons (CC0-1.0), pinned below; each icon is one
SVG path in a 24 by 24 square. Slack and Canva left the package in later
releases, so those two come from the last release that still carried them.
No mark of monday.com exists there: that connector shows its catalog icon.

Usage: npm install --prefix /tmp/si16 simple-icons@16.37.0
       npm install --prefix /tmp/si10 simple-icons@10.4.0
       python3 tools/brands.py /tmp/si16 /tmp/si10
then run tools/catalog.py.
"""
import json, pathlib, re, shutil, sys

PINNED = {"current": "16.37.0", "older": "10.4.0"}
# connector id -> (package, icon slug)
SOURCES = {
    "github": ("current", "github"), "notion": ("current", "notion"), "linear": ("current", "linear"),
    "atlassian": ("current", "atlassian"), "slack": ("older", "slack"), "sentry": ("current", "sentry"),
    "supabase": ("current", "supabase"), "postgres": ("current", "postgresql"), "stripe": ("current", "stripe"),
    "cloudflare": ("current", "cloudflare"), "neon": ("current", "neon"), "huggingface": ("current", "huggingface"),
    "zapier": ("current", "zapier"), "canva": ("older", "canva"), "airtable": ("current", "airtable"),
    "miro": ("current", "miro"), "telegram": ("current", "telegram"),
}


def package(prefix):
    root = pathlib.Path(prefix) / "node_modules" / "simple-icons"
    return root, json.loads((root / "package.json").read_text("utf-8"))["version"]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    roots = {}
    for name, prefix in zip(("current", "older"), sys.argv[1:]):
        root, version = package(prefix)
        if version != PINNED[name]:
            sys.exit(f"simple-icons {version} found, {PINNED[name]} expected")
        roots[name] = root
    out = {}
    for cid, (pkg, slug) in SOURCES.items():
        svg = (roots[pkg] / "icons" / f"{slug}.svg").read_text("utf-8")
        paths = re.findall(r'<path[^>]*\sd="([^"]+)"', svg)
        if len(paths) != 1 or 'viewBox="0 0 24 24"' not in svg:
            sys.exit(f"{slug}: expected one path in a 24 by 24 view box")
        out[cid] = paths[0]
    dest = pathlib.Path(__file__).resolve().parent.parent / "resources" / "catalog"
    (dest / "brands.json").write_text(json.dumps(out, ensure_ascii=False, indent=1) + "\n", "utf-8")
    shutil.copyfile(roots["current"] / "LICENSE.md", dest / "simple-icons-LICENSE.md")
    print(f"brands.json: {len(out)} logos")


if __name__ == "__main__":
    main()
