#!/usr/bin/env python3
"""What a screen reader on the desktop's accessibility bus gets of the chat.

Starts its own X server, session bus and accessibility bus, a loopback
service, then the real program in demo mode on the chat screen, and reads
the program's tree from the registry's desktop the way a reader does,
listening to its events. It checks that every message of the demo
conversation reads as plain text (by name and as text), that the chats list
is a list of named items and that every button on screen is a named push
button. Then it asks twice through the bus itself (the composer's text, the
send button's action): the first answer fails and the failure must show as
a named alert; the second streams in two parts and the reader must be told
of the new messages and of the answer's whole text. It depends on nothing of
the user's desktop; every wait has a time limit, and everything it started is
ended by process group.

Before asking, it checks the window's overlays and the chats list as a
reader keeps them: no object on screen is of an unknown role, no alert on
screen is nameless, a notice is an alert named by its text that
leaves the screen with it, and a chat renamed through its menu (a real
secondary click, then the bus) is announced on the very item the reader
already holds, both when the service refuses the new name (the notice is
that alert) and when it keeps it.

usage: atspi_tree_test.py PATH_TO_PROGRAM [--dump]
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The demo conversation as a reader must be able to read it: the question
# whole, and the answer's paragraph, code lines and list items, without the
# Markdown's marks.
QUESTION = "Как в TypeScript безопасно распарсить JSON с неизвестной структурой?"
ANSWER_PARTS = [
    "Используйте unknown вместо any и проверяйте форму данных перед использованием.",
    "function parse(raw: string): unknown {",
    "  try { return JSON.parse(raw) } catch { return null }",
    "function isUser(x: unknown): x is { id: number } {",
    "  return typeof x === 'object' && x !== null && typeof (x as any).id === 'number'",
    "unknown заставляет проверить тип",
    "для сложных схем подойдёт zod",
]
CHATS = [
    "Рефакторинг API на TypeScript",
    "Письмо клиенту о сроках",
    "План запуска лендинга",
    "SQL: топ клиентов за месяц",
]
RENAMED = "Письмо клиенту: новые сроки"
REFUSED = "Не удалось переименовать чат"
FIRST = "Проверка связи через шину"
SECOND = "Расскажи коротко"
STREAMED = ["Первая часть ответа.", " Вторая часть ответа."]

STEP_TIMEOUT = 15.0  # seconds for any one wait
TOTAL_TIMEOUT = 170  # seconds for the whole test, whatever hangs

# The pages a reader goes through by the side panel, each with a text it
# must be able to read there (beyond the page's heading).
PAGES = [
    ("Библиотека", "Sketchworks"),
    ("Расширения", "Плагины"),
    ("Дашборд", "Баланс"),
    ("История", "Модель"),
    ("Подключение", "Шаг 1 из 4"),
    ("Модели", "Выбрать: "),
    ("Настройки", "Профиль"),
    ("FAQ", "Что такое Tavlen?"),
]
ACCOUNT = "Анна Смирнова, anna@example.com"
# Roles that tell a reader nothing about what a control is.
EMPTY_ROLES = ("filler", "panel", "unknown", "invalid", "redundant object")


class Missing(Exception):
    """A piece the test needs is not installed."""


def fail(reason):
    print("FAIL: " + reason, flush=True)
    sys.exit(1)


def ensure_system_python():
    """The reader's library comes with the distribution's Python."""
    try:
        import gi  # noqa: F401
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
        import pyatspi  # noqa: F401
        return
    except (ImportError, ValueError):
        pass
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        os.execv(system, [system] + sys.argv)
    raise Missing("the Python AT-SPI bindings are missing (Debian: python3-pyatspi gir1.2-atspi-2.0 python3-gi)")


def find_tool(name, candidates=()):
    for c in candidates:
        if os.access(c, os.X_OK):
            return c
    found = shutil.which(name)
    if not found:
        raise Missing(f"{name} is not installed")
    return found


class Children:
    """Every process started here, each in a process group of its own."""

    def __init__(self):
        self.procs = []

    def start(self, args, env, **kw):
        p = subprocess.Popen(args, env=env, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def stop_all(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + 3
        for p in reversed(self.procs):
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                p.wait(1)
            except subprocess.TimeoutExpired:
                pass


def read_line(stream, what):
    """One line from a child's pipe, or a failure after STEP_TIMEOUT."""
    ready, _, _ = select.select([stream], [], [], STEP_TIMEOUT)
    if not ready:
        fail(f"{what} did not start within {STEP_TIMEOUT:.0f} s")
    line = stream.readline().decode().strip()
    if not line:
        fail(f"{what} ended before it started")
    return line


def bus_error():
    """What the reader's library raises when a call over the bus fails: an
    object that left the program's tree while it was read answers nothing."""
    from gi.repository import GLib

    return GLib.Error


def wait_for(what, probe, timeout=STEP_TIMEOUT, pump=None, on_timeout=None):
    """Asks `probe` until it answers, as the events it waits on come in. A
    probe that met an object that vanished while the window changed (a page
    replaced, a list rebuilt) read a tree on its way out: it asks again."""
    deadline = time.monotonic() + timeout
    vanished = None
    while True:
        if pump:
            pump()
        try:
            value = probe()
        except (Unsettled, bus_error()) as e:
            value, vanished = None, e
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"{what} (waited {timeout:.0f} s)" + (on_timeout() if on_timeout else "")
                 + (f"; the last read met {vanished}" if vanished else ""))
        time.sleep(0.1)


def start_desktop(children, home):
    """An X server, a session bus and the accessibility bus of our own."""
    xvfb = find_tool("Xvfb")
    dbus = find_tool("dbus-daemon")
    launcher = find_tool(
        "at-spi-bus-launcher",
        ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"),
    )
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "AT_SPI", "XDG_", "DISPLAY", "WAYLAND"))}
    env["HOME"] = home
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)

    x = children.start([xvfb, "-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp"], env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env["DISPLAY"] = ":" + read_line(x.stdout, "Xvfb")

    bus = children.start([dbus, "--session", "--nofork", "--print-address=1"], env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env["DBUS_SESSION_BUS_ADDRESS"] = read_line(bus.stdout, "the session bus")

    children.start([launcher, "--launch-immediately", "--a11y=1"], env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return env


def node_text(acc):
    try:
        t = acc.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        return None
    except Exception:
        return None


_UNREAD = object()


class Node:
    def __init__(self, acc, depth, path, text=True, states=None):
        import pyatspi

        self.role = acc.getRoleName()
        self.name = acc.name or ""
        # A search that only looks for a role and a name reads the text when
        # it is asked for.
        self._text = node_text(acc) if text else _UNREAD
        # The states as read now: the object may be gone by the time they
        # are looked at.
        self.states = states if states is not None else acc.getState()
        self.showing = self.states.contains(pyatspi.STATE_SHOWING)
        self.depth = depth
        self.path = path
        self.acc = acc

    @property
    def text(self):
        if self._text is _UNREAD:
            self._text = node_text(self.acc)
        return self._text

    def readable(self):
        """What a reader speaks: the name, else the text."""
        return self.name or self.text or ""

    def __str__(self):
        extra = f" text={self.text!r}" if self.text and self.text != self.name else ""
        return "  " * self.depth + f"[{self.role}] {self.name!r}{extra}" + ("" if self.showing else " (hidden)")


class Unsettled(Exception):
    """The tree read disagrees with itself."""


def walk(app, pump=None, root=None):
    """The whole tree under the application (or under the node `root`, with
    the depths and paths it has in the whole tree), depth first.

    A widget that was just deleted leaves its parent counting it until the
    reader has handled the removal, and an object deleted while the walk
    reads it answers no call; either way the walk starts again after the
    pending events, and only a disagreement that lasts as long as any wait
    of the test fails it (on a busy machine the removal's events may come
    late)."""
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        try:
            return walk_once(app, root)
        except Unsettled as e:
            if pump is None or time.monotonic() > deadline:
                fail(str(e))
            time.sleep(0.1)
            pump()


def walk_once(app, root=None):
    out = []

    def visit(acc, depth, path, node=None):
        node = node or Node(acc, depth, path)
        out.append(node)
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is None:
                raise Unsettled(f"child {i} of {node.role} {node.name!r} is missing although the parent counts it")
            if child.parent != acc:
                raise Unsettled(f"{child.getRoleName()} {child.name!r} names another parent than the one that lists it")
            visit(child, depth + 1, path + [node])

    try:
        if root is None:
            visit(app, 0, [])
        else:
            visit(root.acc, root.depth, root.path, root)
    except bus_error() as e:
        raise Unsettled(f"an object left the tree while it was read ({e})") from e
    return out


def find(app, match, under=None):
    """The first object on screen that `match` takes, looked for breadth
    first under the application (or the node `under`) through objects on
    screen only: a hidden page, a closed sheet and what they hold are never
    read, and the search ends at the first match. A wait looks things up so:
    a walk reads every object of the window over the bus, which on a loaded
    machine takes longer than a wait may last. Returns a node with its depth
    and path in the whole tree, or None; an object that left the tree while
    it was read makes it Unsettled, as a walk is (a wait asks again)."""
    import pyatspi

    start = under or Node(app, 0, [], text=False)
    level = [start]
    try:
        while level:
            below = []
            for parent in level:
                for i in range(parent.acc.childCount):
                    child = parent.acc.getChildAtIndex(i)
                    if child is None:
                        raise Unsettled(f"child {i} of {parent.role} {parent.name!r} is missing")
                    states = child.getState()
                    if not states.contains(pyatspi.STATE_SHOWING):
                        continue
                    node = Node(child, parent.depth + 1, parent.path + [parent], text=False, states=states)
                    if match(node):
                        return node
                    below.append(node)
            level = below
    except bus_error() as e:
        raise Unsettled(f"an object left the tree while it was read ({e})") from e
    return None


def main():
    if len(sys.argv) < 2:
        fail("usage: atspi_tree_test.py PATH_TO_PROGRAM [--dump]")
    program = os.path.abspath(sys.argv[1])
    dump = "--dump" in sys.argv[2:]
    if not os.access(program, os.X_OK):
        fail(f"the program {program} is not built")
    try:
        ensure_system_python()
    except Missing as e:
        fail(f"cannot run: {e}")

    children = Children()
    home = tempfile.mkdtemp(prefix="tavlen-atspi-")

    # Whatever hangs (a call into the bus, the program), the test ends.
    def overdue():
        print(f"FAIL: the test took longer than {TOTAL_TIMEOUT} s", flush=True)
        children.stop_all()
        shutil.rmtree(home, ignore_errors=True)
        os._exit(1)

    watchdog = threading.Timer(TOTAL_TIMEOUT, overdue)
    watchdog.daemon = True
    watchdog.start()
    try:
        try:
            env = start_desktop(children, home)
        except Missing as e:
            fail(f"cannot run: {e}")
        run(program, env, children, dump)
    finally:
        watchdog.cancel()
        children.stop_all()
        shutil.rmtree(home, ignore_errors=True)


def run(program, env, children, dump):
    # The reader's library reads the buses from the environment.
    os.environ.clear()
    os.environ.update(env)
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi

    Atspi.set_timeout(5000, 10000)
    # Listening as a reader does, inside the reader's main loop, turns on
    # libatspi's cache: from then on the tree read is only as fresh as the
    # program's events keep it, as it is for a real reader.
    heard = []

    def listener(e):
        # What the reader is told, kept as text: the event does not outlive
        # the call.
        try:
            data = e.any_data
            told = data if isinstance(data, str) else (data.name if data is not None else "")
            heard.append((e.type, e.source.getRoleName() if e.source else "", told or ""))
        except Exception as error:  # noqa: BLE001
            heard.append((e.type, "", f"<unreadable: {error}>"))

    for kind in ("object:children-changed", "object:property-change:accessible-name", "object:state-changed"):
        pyatspi.Registry.registerEventListener(listener, kind)
    outcome = []

    def body():
        try:
            check(program, env, children, dump, pyatspi, heard)
            outcome.append(None)
        except SystemExit as e:
            outcome.append(e)
        except BaseException as e:  # noqa: BLE001
            outcome.append(e)
        pyatspi.Registry.stop()
        return False

    GLib.idle_add(body)
    pyatspi.Registry.start(gil=False)
    if outcome and outcome[0] is not None:
        raise outcome[0]


def check(program, env, children, dump, pyatspi, heard):
    service = Service()
    try:
        converse(program, env, children, dump, pyatspi, service, heard)
    finally:
        service.stop()


def launch(program, env, children, pyatspi, url, doing):
    """Starts the demo window on the accessibility bus against `url`; returns
    the turn of the reader's main loop, the process, a check that it still
    runs (failing with its log when not) and its application object."""
    from gi.repository import GLib

    context = GLib.MainContext.default()

    def pump():
        # The reader's events arrive only while the main loop turns; one
        # turn handles what is pending, bounded all the same.
        for _ in range(200):
            if not context.iteration(False):
                break

    app_env = dict(env)
    app_env.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "TAVLEN_DEMO": "1",
        "TAVLEN_SIZE": "1180x780",
        "TAVLEN_URL": url,
    })
    log = open(os.path.join(env["HOME"], "program.log"), "w+")
    app_proc = children.start([program], app_env, stdout=log, stderr=subprocess.STDOUT)

    def alive():
        if app_proc.poll() is not None:
            log.seek(0)
            fail(f"the program ended (code {app_proc.returncode}) {doing}:\n{log.read()[-2000:]}")
        return True

    def find_app():
        alive()
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == app_proc.pid:
                return a
        return None

    app = wait_for("the program never showed up on the accessibility bus", find_app, pump=pump)
    return pump, app_proc, alive, app


def converse(program, env, children, dump, pyatspi, service, heard):
    pump, app_proc, alive, app = launch(program, env, children, pyatspi, service.url, "while its tree was read")

    def transcript_items():
        """The conversation and its messages, read without a walk of the
        whole window."""
        pump()
        alive()
        talk = find(app, lambda n: n.name == "Переписка")
        if talk is None:
            return [], []
        # Read once: one that met a change is asked again by the wait.
        inside = walk_once(app, talk)
        return inside, [n for n in inside if n.role == "list item" and talk in n.path]

    _, items = wait_for("the conversation never appeared in the tree",
                        lambda: (lambda r: r if len(r[1]) >= 2 else None)(transcript_items()))
    nodes = walk(app, pump)
    if dump:
        print("\n".join(str(n) for n in nodes))

    # Every message, as plain text.
    texts = [n.readable() for n in items]
    if QUESTION not in texts:
        fail(f"the question is not readable; the messages read: {texts!r}")
    answer = next((t for t in texts if ANSWER_PARTS[0] in t), None)
    if answer is None:
        fail(f"the answer is not readable; the messages read: {texts!r}")
    for part in ANSWER_PARTS:
        if part not in answer.split("\n") and not any(line.endswith(part) for line in answer.split("\n")):
            fail(f"the answer read lacks the line {part!r}:\n{answer}")
    for mark in ("**", "```", "`"):
        if mark in answer:
            fail(f"the answer read keeps the Markdown mark {mark!r}:\n{answer}")
    for n in items:
        if n.text != n.name:
            fail(f"a message's text {n.text!r} is not its name {n.name!r} (None: no text interface)")

    # The chats list: a list with one named item per chat.
    lists = [n for n in nodes if n.role == "list" and n.name == "Чаты"]
    if not lists:
        fail("no list named Чаты")
    chat_names = [n.name for n in nodes if n.role == "list item" and lists[0] in n.path]
    if chat_names != CHATS:
        fail(f"the chats list reads {chat_names!r}, expected {CHATS!r}")

    # Every button on screen is a named push button.
    unnamed = [str(n) for n in nodes if n.showing and n.role == "push button" and not n.name.strip()]
    if unnamed:
        fail("push buttons without a name:\n" + "\n".join(unnamed))

    overlays_and_rename(app, nodes, lists[0], pump, alive, pyatspi, heard, service)
    nodes = walk(app, pump)

    # Ask twice through the bus, as a reader's user would: write into the
    # composer and press "Отправить". The first answer fails (the error
    # banner must be spoken), the second streams in two parts: the reader,
    # holding the answer's object, must hear the whole answer in the end.
    composer = next((n for n in nodes if n.role == "text" and n.showing
                     and "EditableText" in pyatspi.listInterfaces(n.acc)), None)
    if composer is None:
        fail("no editable composer on the chat screen")
    send = next((n for n in nodes if n.role == "push button" and n.name == "Отправить"), None)
    if send is None:
        fail("no Отправить button")

    def ask(question):
        composer.acc.queryEditableText().setTextContents(question)
        wait_for("Отправить never became pressable",
                 lambda: (pump(), send.acc.getState().contains(pyatspi.STATE_ENABLED))[1])
        send.acc.queryAction().doAction(0)

    ask(FIRST)

    seen = {}

    def failed():
        _, items = transcript_items()
        readable = [n.readable() for n in items]
        alert = find(app, lambda n: n.role == "alert" and n.readable().strip())
        seen["messages"], seen["alert"] = readable, str(alert).strip() if alert else None
        return (readable, [alert]) if FIRST in readable and alert else None

    readable, alerts = wait_for("the first question and the failure notice never reached the reader's tree",
                                failed, on_timeout=lambda: f"; read: {seen!r}")
    if QUESTION not in readable or not any(ANSWER_PARTS[0] in t for t in readable):
        fail(f"the earlier messages left the tree after sending: {readable!r}")
    if dump:
        print("--- after the failed question")
        print("\n".join(str(n) for n in walk(app, pump) if n.depth > 0 and (n.showing or n.role == "list item")))

    ask(SECOND)
    service.release_first_part.wait(STEP_TIMEOUT)

    def first_part():
        _, items = transcript_items()
        return next((n for n in items if STREAMED[0] in n.readable()), None)

    answer_item = wait_for("the streamed answer's first part never reached the reader's tree", first_part)
    service.release_second_part.set()
    whole = STREAMED[0] + STREAMED[1]
    # A reader that keeps its own copy of names (as screen readers do)
    # learns of the rest of the answer only from a name change.
    wait_for(f"the reader was never told that the streamed answer now reads {whole!r}",
             lambda: (pump(), alive(), ("object:property-change:accessible-name", "list item", whole) in heard)[2],
             on_timeout=lambda: f"; told: {[h for h in heard if 'name' in h[0]]!r}")
    if whole not in (answer_item.acc.name or ""):
        fail(f"the streamed answer's object reads {answer_item.acc.name!r}, not {whole!r}")
    # Nor would it learn of new messages without being told they came.
    added = [h[2] for h in heard if h[0].startswith("object:children-changed:add") and h[1] == "list"]
    for expected in (FIRST, SECOND):
        if expected not in added:
            fail(f"the reader was never told that the message {expected!r} came; told of {added!r}")
    _, items = wait_for("the conversation left the tree", lambda: (lambda r: r if r[1] else None)(transcript_items()))
    readable = [n.readable() for n in items]
    for expected in (QUESTION, FIRST, SECOND, whole):
        if expected not in readable:
            fail(f"{expected!r} is missing from the messages read at the end: {readable!r}")
    if dump:
        print("--- at the end")
        print("\n".join(str(n) for n in items))
    alive()
    pages_and_sheets(app, pump, alive, pyatspi, heard, dump)
    print(f"ok: the demo conversation, the failure notice {alerts[0].readable()!r} "
          f"and the streamed answer were read; {len(readable)} messages at the end; "
          f"{len(PAGES)} pages, the help panel, the studio and two sheets read")


def overlays_and_rename(app, nodes, chats, pump, alive, pyatspi, heard, service):
    """The overlays say what they show, and a rename reaches the reader."""
    from gi.repository import Atspi

    def tree():
        pump()
        alive()
        return walk(app, pump)

    def check_overlays(nodes, when):
        unknown = [str(n).strip() for n in nodes if n.showing and n.role in ("unknown", "invalid")]
        if unknown:
            fail(f"{when}, objects on screen of no known role:\n" + "\n".join(unknown))
        nameless = [str(n).strip() for n in nodes if n.showing and n.role == "alert" and not n.readable().strip()]
        if nameless:
            fail(f"{when}, alerts on screen without a name:\n" + "\n".join(nameless))

    check_overlays(nodes, "at the start")

    # The reader holds the row's item from before every rename and must hear
    # each new name on that very item.
    item = next((n for n in nodes if n.role == "list item" and chats in n.path and n.name == CHATS[1]), None)
    if item is None:
        fail(f"no item {CHATS[1]!r} in the chats list")

    def on_screen(match):
        pump()
        alive()
        return find(app, match)

    def shown(role, name):
        return on_screen(lambda n: n.role == role and n.name == name)

    def field():
        return on_screen(lambda n: n.role == "text" and any(p.role == "dialog" for p in n.path)
                         and "EditableText" in pyatspi.listInterfaces(n.acc))

    def told(name, times):
        wait_for(f"the reader was not told {times} time(s) that the chat now reads {name!r}",
                 lambda: (pump(), alive(),
                          heard.count(("object:property-change:accessible-name", "list item", name)) >= times)[2],
                 on_timeout=lambda: f"; told: {[h for h in heard if 'name' in h[0]]!r}")

    def rename():
        # A real secondary click on the row; the menu, the field and the
        # button through the bus.
        box = item.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b3c")
        wait_for("the row's menu never offered Переименовать", lambda: shown("menu item", "Переименовать")) \
            .acc.queryAction().doAction(0)
        wait_for("the rename dialog's field never showed", field).acc.queryEditableText().setTextContents(RENAMED)
        wait_for("the rename dialog has no Сохранить", lambda: shown("push button", "Сохранить")) \
            .acc.queryAction().doAction(0)

    # The service refuses the first rename: the reader hears the new name,
    # then the old one back, and the notice as an alert named by its text
    # that leaves the screen with it.
    rename()
    # The refusal is held until the reader has heard the new name: one that
    # came first would take the name back before a loaded machine sent it.
    told(RENAMED, 1)
    service.release_refusal.set()
    told(CHATS[1], 1)
    def refusal():
        return on_screen(lambda n: n.role == "alert" and n.readable().startswith(REFUSED))

    notice = wait_for("the refused rename's notice never showed as a named alert", refusal)
    if item.acc.name != CHATS[1]:
        fail(f"after the refused rename the chat's item reads {item.acc.name!r}, not {CHATS[1]!r}")
    wait_for(f"the notice's alert {notice.readable()!r} stayed on screen after the notice left",
             lambda: not refusal())
    check_overlays(tree(), "after the notice")

    # The second is kept.
    rename()
    told(RENAMED, 2)
    if item.acc.name != RENAMED:
        fail(f"the item the reader holds for the renamed chat reads {item.acc.name!r}, not {RENAMED!r}")
    names = [n.name for n in tree() if n.role == "list item" and any(p.name == "Чаты" and p.role == "list"
                                                                     for p in n.path)]
    expected = [CHATS[0], RENAMED] + CHATS[2:]
    if names != expected:
        fail(f"after the rename the chats list reads {names!r}, expected {expected!r}")


def pages_and_sheets(app, pump, alive, pyatspi, heard, dump):
    """Every page, reached as a reader's user does (the side panel's button
    through the bus), says which page it is, reads what it shows and offers
    no focusable object, nor one that can be pressed, that a reader could
    not name; a sheet is a dialog named by the title it shows that has the
    focus inside; the help panel's and the studio's titles are headings."""

    def tree():
        pump()
        alive()
        return walk(app, pump)

    def on_screen(match, under=None):
        """Looked up narrowly: a wait never walks the whole window at each try."""
        pump()
        alive()
        return find(app, match, under)

    def shown(role, name):
        return on_screen(lambda n: n.role == role and n.name == name)

    def actions(n):
        """The actions that do something to the object: a press, a toggle,
        a menu (not the focus, nor a scroll bar's steps)."""
        try:
            if "Action" not in pyatspi.listInterfaces(n.acc):
                return []
            action = n.acc.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
        except Exception:  # noqa: BLE001
            return []
        return [a for a in names if a.lower().replace(" ", "") in ("press", "toggle", "showmenu", "click")]

    def problems(nodes):
        bad = []
        for n in nodes:
            if not n.showing:
                continue
            # What can be pressed says what it is, focusable or not.
            if n.depth > 1 and actions(n) and not n.readable().strip():
                bad.append(f"an action without a name: {str(n).strip()}")
                continue
            if not n.states.contains(pyatspi.STATE_FOCUSABLE) or n.depth <= 1:
                continue
            if n.role in EMPTY_ROLES:
                bad.append(f"of no real role: {str(n).strip()}")
            elif not n.readable().strip():
                bad.append(f"nameless: {str(n).strip()}")
        return bad

    def go(title):
        # The side panel's button, else the account menu's row.
        button, account = wait_for(f"neither a side panel button {title!r} nor the account menu {ACCOUNT!r}",
                                   lambda: (lambda b, a: (b, a) if b or a else None)(
                                       shown("push button", title), shown("push button", ACCOUNT)))
        if button is None:
            account.acc.queryAction().doAction(0)
            button = wait_for(f"the account menu offers no {title!r}", lambda: shown("menu item", title))
        if "Action" not in pyatspi.listInterfaces(button.acc):
            fail(f"{button} cannot be pressed through the bus")
        button.acc.queryAction().doAction(0)

    for title, probe in PAGES:
        go(title)
        wait_for(f"the page {title!r} never said which page it is (a heading named so)",
                 lambda: shown("heading", title))
        wait_for(f"the reader was never told that the page is now {title!r}",
                 lambda: (pump(), alive(), any(h[0] == "object:property-change:accessible-name" and h[2] == title
                                               for h in heard))[2])

        wait_for(f"the page {title!r} does not read {probe!r}",
                 lambda: on_screen(lambda n: probe in n.readable() or probe in (n.text or "")))
        nodes = tree()
        if dump:
            print(f"--- {title}")
            print("\n".join(str(n) for n in nodes if n.showing))
        bad = problems(nodes)
        if bad:
            fail(f"on the page {title!r}:\n  " + "\n  ".join(bad))

    def dialog():
        d = on_screen(lambda n: n.role == "dialog" and n.name.strip())
        if d is None:
            return None
        focused = on_screen(lambda n: n.states.contains(pyatspi.STATE_FOCUSED), d)
        return d if focused else None

    def sheet(what):
        """The open sheet: a dialog named by the title it shows, with the
        focus inside and nothing in it a reader could not name."""
        d = wait_for(f"{what} is no named dialog with the focus inside", dialog)
        inside = [n for n in walk(app, pump, root=d) if d in n.path]
        titles = [n.name for n in inside if n.showing and n.role == "heading"]
        if d.name not in titles:
            fail(f"{what}: the dialog is named {d.name!r}, but its title reads {titles!r}")
        bad = problems(inside)
        if bad:
            fail(f"in the sheet {d.name!r}:\n  " + "\n  ".join(bad))
        return d, inside

    def within(name):
        d = shown("dialog", name)
        return (d, [n for n in walk_once(app, d) if d in n.path]) if d else None

    def close(d, inside):
        button = next((n for n in inside if n.showing and n.role == "push button" and n.name == "Закрыть"), None)
        if button is None:
            fail(f"the sheet {d.name!r} has no Закрыть button")
        button.acc.queryAction().doAction(0)
        wait_for(f"the sheet {d.name!r} never closed",
                 lambda: not shown("dialog", d.name))

    # A connector's card opens its sheet.
    go("Расширения")
    wait_for("no tab Коннекторы on Расширения", lambda: shown("page tab", "Коннекторы")) \
        .acc.queryAction().doAction(0)
    card = wait_for("no connector card GitHub on Расширения", lambda: shown("push button", "GitHub"))
    card.acc.queryAction().doAction(0)
    close(*sheet("the connector's sheet"))

    # Titles that are headings: the help panel's and the studio's.
    helper = wait_for("no Помощь button", lambda: shown("push button", "Помощь"))
    helper.acc.queryAction().doAction(0)
    wait_for("the help panel's Чем помочь? is no heading", lambda: shown("heading", "Чем помочь?"))
    close(*wait_for("the help panel is no dialog", lambda: within("Помощь Tavlen")))
    go("Библиотека")
    studio = wait_for("no Sketchworks button", lambda: shown("push button", "Sketchworks"))
    studio.acc.queryAction().doAction(0)
    wait_for("the studio's title Sketchworks is no heading", lambda: shown("heading", "Sketchworks"))
    close(*wait_for("the studio is no dialog", lambda: within("Sketchworks")))

    # The top-up button opens a sheet too.
    top_up = wait_for("no Пополнить button", lambda: shown("push button", "Пополнить"))
    top_up.acc.queryAction().doAction(0)
    sheet("the top-up sheet")


class Service:
    """The service on a loopback port: the first answer fails, the second
    streams in two parts, the second held back until the test lets it go;
    the first rename is refused once the test lets it be."""

    def __init__(self):
        import http.server
        import json

        self.release_first_part = threading.Event()
        self.release_second_part = threading.Event()
        self.release_refusal = threading.Event()
        answers = {"n": 0}
        renames = {"n": 0}
        owner = self

        def event(obj):
            return b"data: " + json.dumps(obj, ensure_ascii=False).encode() + b"\n\n"

        def delta(text):
            return event({"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": text}})

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, status, body, kind="application/json"):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                self.reply(404, b'{"error":"not_found"}')

            def do_PUT(self):
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                self.reply(200, b"{}")

            def do_PATCH(self):
                # The first rename is refused, the next ones are kept.
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                renames["n"] += 1
                if renames["n"] == 1:
                    owner.release_refusal.wait(STEP_TIMEOUT)
                    self.reply(500, b'{"error":"unavailable"}')
                else:
                    self.reply(200, b"{}")

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if self.path.split("?")[0] != "/api/messages":
                    self.reply(404, b'{"error":"not_found"}')
                    return
                answers["n"] += 1
                if answers["n"] == 1:
                    self.reply(400, b'{"error":"bad_request"}')
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(event({"type": "message_start", "message": {"id": "m1"}}) + delta(STREAMED[0]))
                self.wfile.flush()
                owner.release_first_part.set()
                owner.release_second_part.wait(STEP_TIMEOUT)
                self.wfile.write(delta(STREAMED[1]) +
                                 event({"type": "message_delta", "delta": {"stop_reason": "end_turn"}}) +
                                 event({"type": "message_stop"}))
                self.wfile.flush()
                self.close_connection = True

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.release_second_part.set()
        self.release_refusal.set()
        self.server.shutdown()


if __name__ == "__main__":
    main()
