#!/usr/bin/env python3
"""Turns published vendor and tool marks into the logo tables of the program.

Usage: tools/logos.py [NODE_MODULES_DIR]

NODE_MODULES_DIR holds simple-icons and @lobehub/icons-static-svg at the pinned
versions below (default: installs them with npm into a temporary folder).
Writes src/design/logo_data.cpp and copies the packages' licences to
resources/icons/. The output is committed, so a build never needs the
registry.

Marks whose path data the design fixes in full (the Mistral bands, the Gemini
star, the first layers of the Moonshot and Codex marks, the OpenCode and Aider
marks, the Open WebUI bar) are kept as the design gives them; the script
checks them against the package copies where a package has one.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SIMPLE = ("simple-icons", "16.37.0")
LOBE = ("@lobehub/icons-static-svg", "1.107.0")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "design", "logo_data.cpp")
LICENCES = os.path.join(ROOT, "resources", "icons")

GEMINI_STAR = ("M20.616 10.835a14.147 14.147 0 01-4.45-3.001 14.111 14.111 0 01-3.678-6.452.503.503 0 00-.975 0 "
               "14.134 14.134 0 01-3.679 6.452 14.155 14.155 0 01-4.45 3.001c-.65.28-1.318.505-2.002.678a.502.502 "
               "0 000 .975c.684.172 1.35.397 2.002.677a14.147 14.147 0 014.45 3.001 14.112 14.112 0 013.679 "
               "6.453.502.502 0 00.975 0c.172-.685.397-1.351.677-2.003a14.145 14.145 0 013.001-4.45 14.113 14.113 "
               "0 016.453-3.678.503.503 0 000-.975 13.245 13.245 0 01-2.003-.678z")
MOONSHOT_DOT = "M21.846 0a1.923 1.923 0 110 3.846H20.15a.226.226 0 01-.227-.226V1.923C19.923.861 20.784 0 21.846 0z"
CODEX_TILE = ("M19.503 0H4.496A4.496 4.496 0 000 4.496v15.007A4.496 4.496 0 004.496 24h15.007A4.496 4.496 0 "
              "0024 19.503V4.496A4.496 4.496 0 0019.503 0z")
MISTRAL = [
    (0xFFD700, "M3.428 3.4h3.429v3.428H3.428V3.4zm13.714 0h3.43v3.428h-3.43V3.4z"),
    (0xFFAF00, "M3.428 6.828h6.857v3.429H3.429V6.828zm10.286 0h6.857v3.429h-6.857V6.828z"),
    (0xFF8205, "M3.428 10.258h17.144v3.428H3.428v-3.428z"),
    (0xFA500F, "M3.428 13.686h3.429v3.428H3.428v-3.428zm6.858 0h3.429v3.428h-3.429v-3.428zm6.856 "
               "0h3.43v3.428h-3.43v-3.428z"),
    (0xE10500, "M0 17.114h10.286v3.429H0v-3.429zm13.714 0H24v3.429H13.714v-3.429z"),
]
OPENCODE = "M16 6H8v12h8V6zm4 16H4V2h16v20z"
AIDER = ["M2 1h3v1h-3z", "M5 2h1v4h-1z", "M2 3h3v1h-3z", "M1 4h1v2h-1z", "M2 6h3v1h-3z", "M6 6h1v1h-1z"]
OPENWEBUI_BAR = "M24 3h-3.394v18H24V3z"
GOOGLE = [
    (0xEA4335, "M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 "
               "13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z"),
    (0x4285F4, "M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 "
               "6c4.51-4.18 7.09-10.36 7.09-17.65z"),
    (0xFBBC05, "M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 "
               "24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z"),
    (0x34A853, "M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 "
               "0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z"),
]


def fetch():
    tmp = tempfile.mkdtemp(prefix="tavlen-logos-")
    subprocess.run(["npm", "init", "-y"], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--save-exact",
                    f"{SIMPLE[0]}@{SIMPLE[1]}", f"{LOBE[0]}@{LOBE[1]}"], cwd=tmp, check=True)
    return os.path.join(tmp, "node_modules")


class Source:
    def __init__(self, modules):
        self.modules = modules
        for name, version in (SIMPLE, LOBE):
            with open(os.path.join(modules, *name.split("/"), "package.json"), encoding="utf-8") as f:
                got = json.load(f)["version"]
            if got != version:
                sys.exit(f"expected {name} {version}, found {got}")

    def paths(self, package, icon):
        file = os.path.join(self.modules, *package[0].split("/"), "icons", icon + ".svg")
        with open(file, encoding="utf-8") as f:
            svg = f.read()
        box = re.search(r'viewBox="0 0 (\S+) (\S+)"', svg).groups()
        assert box == ("24", "24"), (file, box)
        return re.findall(r'<path\b[^>]*\sd="([^"]*)"', svg)

    def lobe(self, icon, index):
        return self.paths(LOBE, icon)[index]

    def simple(self, icon):
        (d,) = self.paths(SIMPLE, icon)
        return d


def layer(d, fill="current", color=0, opacity=1.0, even_odd=False, gradient=-1):
    return {"d": d, "fill": fill, "color": color, "opacity": opacity, "evenOdd": even_odd,
            "gradient": gradient}


def main():
    src = Source(sys.argv[1] if len(sys.argv) > 1 else fetch())

    # The design's full paths, checked against the package copies.
    checks = [
        (GEMINI_STAR, src.lobe("gemini-color", 0)),
        (MOONSHOT_DOT, src.lobe("kimi-color", 0)),
        (OPENCODE, src.lobe("opencode", 0)),
        (OPENWEBUI_BAR, src.lobe("openwebui", 1)),
    ] + [(d, src.lobe("mistral-color", i)) for i, (_, d) in enumerate(MISTRAL)]
    for given, published in checks:
        if given != published:
            print(f"note: kept the design's path, the package differs:\n  {given}\n  {published}")

    anthropic = src.lobe("claude-color", 0)
    deepseek = src.lobe("deepseek-color", 0)
    providers = [
        ("anthropic", 24, [layer(anthropic, "color", 0xD97757)]),
        ("openai", 24, [layer(src.lobe("openai", 0), even_odd=True)]),
        ("xai", 24, [layer(src.lobe("grok", 0), even_odd=True)]),
        ("deepseek", 24, [layer(deepseek, "color", 0x4D6BFE)]),
        ("zai", 24, [layer(src.lobe("zhipu-color", 0), "color", 0x3859FF)]),
        ("moonshot", 24, [layer(MOONSHOT_DOT, "color", 0x1783FF), layer(src.lobe("kimi-color", 1))]),
        ("mistral", 24, [layer(d, "color", c) for c, d in MISTRAL]),
        ("qwen", 24, [layer(src.lobe("qwen-color", 0), "color", 0x082DFF)]),
        ("gemini", 24, [layer(GEMINI_STAR, "color", 0x3186FF)]
         + [layer(GEMINI_STAR, "gradient", gradient=i) for i in range(3)]),
    ]
    lobehub = [layer(d) for d in src.paths(LOBE, "lobehub-color")]
    assert len(lobehub) == 15
    for i in (1,):
        lobehub[i].update(fill="color", color=0x972021)
    for i in (4, 11):
        lobehub[i].update(fill="color", color=0xFFFFFF)
    tools = [
        ("claudecode", 24, [layer(src.lobe("claudecode-color", 0), "color", 0xD97757, even_odd=True)]),
        ("claude", 24, [layer(anthropic, "color", 0xD97757)]),
        ("codex", 24, [layer(CODEX_TILE, "color", 0xFFFFFF), layer(src.lobe("codex-color", 1))]),
        ("opencode", 24, [layer(OPENCODE, even_odd=True)]),
        ("aider", 8, [layer(d, "color", 0x14E87A) for d in AIDER]),
        ("cursor", 24, [layer(src.lobe("cursor", 0), even_odd=True)]),
        ("cline", 24, [layer(src.lobe("cline", 0), even_odd=True), layer(src.lobe("cline", 1), even_odd=True)]),
        ("roocode", 24, [layer(src.lobe("roocode", 0), even_odd=True)]),
        ("kilocode", 24, [layer(src.lobe("kilocode", 0), even_odd=True)]),
        # "continue" (a 26-unit mark) is in neither package; see resources/icons/README.
        ("zed", 24, [layer(src.simple("zedindustries"))]),
        ("deepseek", 24, [layer(deepseek, "color", 0x4D6BFE)]),
        ("openwebui", 24, [layer(src.lobe("openwebui", 0), even_odd=True), layer(OPENWEBUI_BAR, even_odd=True)]),
        ("lobehub", 24, lobehub),
        ("python", 24, [layer(src.simple("python"))]),
        ("curl", 24, [layer(src.simple("curl"))]),
    ]
    google = [layer(d, "color", c) for c, d in GOOGLE]

    out = []
    w = out.append
    w(f"// Generated by tools/logos.py from {SIMPLE[0]} {SIMPLE[1]} (CC0) and {LOBE[0]} {LOBE[1]} (MIT);")
    w("// licences in resources/icons/. Do not edit by hand.")
    w("")
    w('#include "design/logo_data.h"')
    w("")
    w("namespace {")
    w("")
    w("using K = LogoFill::Kind;")

    def emit(name, layers):
        w("")
        w(f"constexpr LogoData::RawLayer {name}[] = {{")
        for l in layers:
            kind = {"current": "K::current", "color": "K::color", "gradient": "K::gradient"}[l["fill"]]
            assert '"' not in l["d"] and "\\" not in l["d"]
            w(f'    {{"{l["d"]}", {kind}, 0x{l["color"]:06X}, {l["opacity"]!r}, '
              f'{"true" if l["evenOdd"] else "false"}, {l["gradient"]}}},')
        w("};")

    def ident(prefix, key):
        return prefix + re.sub(r"[^A-Za-z0-9]", "_", key)

    for key, _, layers in providers:
        emit(ident("kProvider_", key), layers)
    for key, _, layers in tools:
        emit(ident("kTool_", key), layers)
    emit("kGoogle", google)
    w("")
    w("} // namespace")
    for title, table, prefix in (("providers", providers, "kProvider_"), ("tools", tools, "kTool_")):
        w("")
        w(f"const std::span<const LogoData::RawLogo> LogoData::{title}() {{")
        w("    static constexpr RawLogo table[] = {")
        for key, box, _ in table:
            w(f'        {{"{key}", {box}, {ident(prefix, key)}}},')
        w("    };")
        w("    return table;")
        w("}")
    w("")
    w("const std::span<const LogoData::RawLayer> LogoData::google() { return kGoogle; }")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")

    os.makedirs(LICENCES, exist_ok=True)
    shutil.copyfile(os.path.join(src.modules, "simple-icons", "LICENSE.md"),
                    os.path.join(LICENCES, "simple-icons.LICENSE.md"))
    shutil.copyfile(os.path.join(src.modules, "simple-icons", "DISCLAIMER.md"),
                    os.path.join(LICENCES, "simple-icons.DISCLAIMER.md"))
    with open(os.path.join(LICENCES, "lobehub-icons-static-svg.LICENSE"), "w", encoding="utf-8") as f:
        f.write(LOBE_LICENCE)
    print(f"wrote {OUT}: {len(providers)} provider marks, {len(tools)} tool marks")


# The package declares "license": "MIT" and ships no licence file of its own;
# this is the MIT text with the copyright line of its README.
LOBE_LICENCE = """MIT License

Copyright (c) 2023 LobeHub

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
"""

if __name__ == "__main__":
    main()
