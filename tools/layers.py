#!/usr/bin/env python3
"""Checks the include edges of src/ against tools/layers.txt.

Every `#include "…"` of a file under src/ must name a file of its own layer,
of a layer that its line allows, or (between view folders) a pair that a
"view A -> B" line allows. Run by CTest; prints each wrong edge and exits 1.
Also fails when a file other than main.cpp lies at the top of src/ (every
layer is a folder); when two files of one layer, or of one test folder,
define the same file-local name, which the unity build would silently merge
into one translation unit; when a text is painted past the design layer's text
helpers (a bare QPainter::drawText), which the width sweep would never see; and
when a text is cut by Qt's elidedText: outside the helpers it was cut before
they got it, and they would note it as whole; inside them it misses the one
cut (DrawnText::elided), which keeps characters whole and ends in one mark. The text rules are tried first on a small tree of their
own, so a rule that stops catching anything fails too.
"""
import fnmatch, pathlib, re, sys
from collections import defaultdict

def problems_in(root):
    """Every problem of the tree at `root`, one line each."""
    src = root / 'src'
    layers, allowed, views = [], {}, set()
    for line in (root / 'tools' / 'layers.txt').read_text().splitlines():
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        m = re.fullmatch(r'view\s+(\w+)\s*->\s*(\w+)', line)
        if m:
            views.add((m.group(1), m.group(2)))
            continue
        name, paths, may = (part.strip() for part in line.split('|'))
        layers.append((name, paths.split()))
        allowed[name] = set(may.split()) - {'-'}


    def layer_of(rel):
        for name, paths in layers:
            for p in paths:
                if (p.endswith('/') and rel.startswith(p)) or fnmatch.fnmatch(rel, p):
                    return name
        return None


    def folder(rel):
        return rel.split('/', 1)[0] if '/' in rel else ''


    problems = []
    # Every layer is a folder: a file loose at the top of src/ would hide which
    # layer it belongs to from a reader of the tree.
    for path in sorted(src.iterdir()):
        if path.is_file() and path.name != 'main.cpp':
            problems.append(f'{path.name}: only main.cpp lies at the top of src/; put it in its layer\'s folder')
    files = sorted(p for p in src.rglob('*') if p.suffix in ('.h', '.cpp'))
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    for path in files:
        rel = path.relative_to(src).as_posix()
        mine = layer_of(rel)
        if mine is None:
            problems.append(f'{rel}: in no layer of tools/layers.txt')
            continue
        for target in include.findall(path.read_text(errors='replace')):
            if not (src / target).exists():
                continue  # generated or system header
            theirs = layer_of(target)
            if theirs is None:
                continue  # reported as a file of its own
            if theirs == mine:
                if mine == 'views' and folder(rel) != folder(target) and (folder(rel), folder(target)) not in views:
                    problems.append(f'{rel} -> {target}: one view folder may not include another')
                continue
            if '*' in allowed[mine] or theirs in allowed[mine]:
                continue
            problems.append(f'{rel} -> {target}: {mine} may not include {theirs}')

    # File-local names: the unity build puts several files of a layer into one
    # translation unit, where two helpers of one name would clash or, worse,
    # overload each other silently.
    local_decl = re.compile(
        r'^(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*'
        r'(?:(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)'     # a type
        r'|using\s+(\w+)\s*='                                       # an alias
        r'|[\w:<>,\s\*&]+?[\s\*&](\w+)\s*(?:\(|=|\{|\[|;))')        # a function or variable
    owners = defaultdict(set)
    # The test programs build the same way, one per folder under tests/.
    test_files = sorted(p for p in (root / 'tests').rglob('*.cpp'))
    for path in [f for f in files if f.suffix == '.cpp'] + test_files:
        if path.is_relative_to(src):
            rel = path.relative_to(src).as_posix()
            group = layer_of(rel)
        else:
            rel = path.relative_to(root).as_posix()
            group = 'tests/' + path.relative_to(root / 'tests').parts[0]
        depth = 0
        scopes = []  # (name or '' for an anonymous namespace, depth inside it)
        for line in path.read_text(errors='replace').splitlines():
            code = line.split('//', 1)[0]
            stripped = code.strip()
            m = re.match(r'namespace\s*([\w:]*)\s*\{', stripped)
            if m:
                depth += code.count('{') - code.count('}')
                scopes.append((m.group(1), depth))
                continue
            in_ns = bool(scopes) and depth == scopes[-1][1]
            local = (in_ns and any(name == '' for name, _ in scopes)) or \
                    (stripped.startswith('static ') and (depth == 0 or in_ns))
            if local:
                m = local_decl.match(stripped)
                # GoogleTest finds a type's printer by the name PrintTo: one per
                # type is meant, and they overload.
                if m and not stripped.startswith(('return', 'using namespace', 'friend')) and 'PrintTo(' not in stripped:
                    name = next(g for g in m.groups() if g)
                    named = '::'.join(n for n, _ in scopes if n)
                    owners[(group, named, name)].add(rel)
            depth += code.count('{') - code.count('}')
            while scopes and depth < scopes[-1][1]:
                scopes.pop()
    for (layer, named, name), where in sorted(owners.items()):
        if len(where) > 1:
            problems.append(f'file-local name "{(named + "::" if named else "") + name}" is defined in {", ".join(sorted(where))}: '
                            'the unity build merges them; rename one')

    # Painted text goes through the design layer's helpers, which note it in the
    # paint log for the width sweep; these files are those helpers. They also
    # receive the whole text and cut it themselves, with the one cut: a text
    # cut before them would be noted as whole, and the sweep could not tell
    # it was cut.
    text_helpers = {'design/drawn_text.cpp', 'design/text_block.cpp', 'design/tabular_text.cpp'}
    bare_text = re.compile(r'\bdraw(?:Static)?Text\s*\(')
    cut_text = re.compile(r'\belidedText\s*\(')
    for path in files:
        rel = path.relative_to(src).as_posix()
        helper = rel in text_helpers
        for n, line in enumerate(path.read_text(errors='replace').splitlines(), 1):
            code = line.split('//', 1)[0]
            if not helper and bare_text.search(code):
                problems.append(f'{rel}:{n}: a bare drawText; paint text with DrawnText, TextBlock or TabularText '
                                '(design/drawn_text.h), which the width sweep sees')
            if cut_text.search(code) and helper:
                problems.append(f'{rel}:{n}: a text cut by Qt (elidedText), which parts characters and keeps a '
                                'space or a stop before the ellipsis; cut with DrawnText::elided (TextCut)')
            elif cut_text.search(code):
                problems.append(f'{rel}:{n}: a text cut before the design layer sees it (elidedText); give the '
                                'whole text to DrawnText, TextBlock or TabularText with TextFit::elide where the '
                                'design lets it be cut, else wrap it or set it smaller')

    return problems, files


SELF_CHECK = {
    # A text cut before the helpers see it: the log would note it whole.
    'src/overview/cut.cpp': ('void f(const QFontMetricsF& fm, const QString& t) {\n'
                             '    const QString shown = fm.elidedText(t, Qt::ElideRight, 40);\n}\n'),
    # A text painted past the helpers.
    'src/overview/bare.cpp': 'void g(QPainter& p) {\n    p.drawText(QPointF(0, 0), QString());\n}\n',
    # The helpers themselves paint, but cut only with the one cut.
    'src/design/drawn_text.cpp': ('void h(QPainter& p, const QFontMetricsF& fm, const QString& t) {\n'
                                  '    p.drawText(QPointF(0, 0), t);\n'
                                  '    p.drawText(QPointF(0, 0), fm.elidedText(t, Qt::ElideRight, 40));\n}\n'),
    # Named in a comment only.
    'src/overview/told.cpp': '// never fm.elidedText( nor p.drawText( here\n',
}
SELF_CHECK_FINDS = {'overview/cut.cpp:2: a text cut before', 'overview/bare.cpp:2: a bare drawText',
                    'design/drawn_text.cpp:3: a text cut by Qt'}


def self_check(layers_txt):
    """The text rules still catch what they are for, on a small tree of their own."""
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        fixture = pathlib.Path(tmp)
        (fixture / 'tools').mkdir()
        (fixture / 'tests').mkdir()
        (fixture / 'tools' / 'layers.txt').write_text(layers_txt)
        for rel, text in SELF_CHECK.items():
            (fixture / rel).parent.mkdir(parents=True, exist_ok=True)
            (fixture / rel).write_text(text)
        found, _ = problems_in(fixture)
    out = [f'the rules no longer find "{want}…" in their own fixture'
           for want in sorted(SELF_CHECK_FINDS) if not any(f.startswith(want) for f in found)]
    out += [f'the rules find in their own fixture what they should not: {f}'
            for f in found if not any(f.startswith(want) for want in SELF_CHECK_FINDS)]
    return out


root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
problems, files = problems_in(root)
problems += self_check((root / 'tools' / 'layers.txt').read_text())
for p in problems:
    print(p)
print(f'{len(problems)} problem(s) in {len(files)} files' if problems else f'layers hold in {len(files)} files')
sys.exit(1 if problems else 0)
