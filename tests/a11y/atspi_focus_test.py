#!/usr/bin/env python3
"""What a screen reader hears when the keyboard enters a painted list.

The same desktop of its own as atspi_tree_test.py (an X server, a session
bus and the accessibility bus, a loopback service, the real program in demo
mode), but driven by the keyboard alone: real key presses go through the X
server while the test listens to the focus events a reader gets. Tab goes
into the chats list, the conversation, the models page's cards, the
library's pictures, a provider's row of model pills and the import's
sessions. At each, the reader
must be told of the item the keyboard landed on (a child of the list, named
as the item is) last: a word of the list itself after the item's would make
a reader speak the list in place of the item.

usage: atspi_focus_test.py PATH_TO_PROGRAM
"""

import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree_test as desk  # noqa: E402
from atspi_tree_test import fail, wait_for  # noqa: E402

TOTAL_TIMEOUT = 200  # seconds for the whole test, whatever hangs
OPEN_CHAT = "Рефакторинг API на TypeScript"
ACCOUNT = desk.ACCOUNT

# Keys by their X key codes (the X server's own keyboard).
KEYS = {"Tab": 23, "Shift": 50, "Escape": 9, "Return": 36, "space": 65, "Down": 116, "Up": 111}


def main():
    if len(sys.argv) < 2:
        fail("usage: atspi_focus_test.py PATH_TO_PROGRAM")
    program = os.path.abspath(sys.argv[1])
    if not os.access(program, os.X_OK):
        fail(f"the program {program} is not built")
    try:
        desk.ensure_system_python()
    except desk.Missing as e:
        fail(f"cannot run: {e}")

    children = desk.Children()
    home = tempfile.mkdtemp(prefix="tavlen-atspi-focus-")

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
            env = desk.start_desktop(children, home)
        except desk.Missing as e:
            fail(f"cannot run: {e}")
        run(program, env, children)
    finally:
        watchdog.cancel()
        children.stop_all()
        shutil.rmtree(home, ignore_errors=True)


class Told:
    """One focus event as the reader got it: which object, what it read,
    and the object that held it then."""

    def __init__(self, kind, source):
        self.kind = kind
        self.source = source
        self.role = source.getRoleName() if source else ""
        self.name = (source.name or "") if source else ""
        self.parent = source.parent if source else None

    def __str__(self):
        return f"{self.kind} [{self.role}] {self.name!r}"


def run(program, env, children):
    os.environ.clear()
    os.environ.update(env)
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi

    Atspi.set_timeout(5000, 10000)
    heard = []

    def listener(e):
        # A focus gained: the object's state event with detail 1, and the
        # focus event the bridge sends with it.
        try:
            if e.type.startswith("object:state-changed") and (not e.type.endswith(":focused") or e.detail1 != 1):
                return
            heard.append(Told(e.type, e.source))
        except Exception as error:  # noqa: BLE001
            heard.append(Told(f"{e.type} <unreadable: {error}>", None))

    for kind in ("object:state-changed", "focus:"):
        pyatspi.Registry.registerEventListener(listener, kind)
    # Listening turns on the reader library's cache, which is then only as
    # fresh as the events the program sends of what changed: they are asked
    # for too, as a reader asks for them.
    for kind in ("object:children-changed", "object:property-change:accessible-name"):
        pyatspi.Registry.registerEventListener(lambda e: None, kind)
    outcome = []

    def body():
        service = desk.Service()
        try:
            walk_keys(program, env, children, pyatspi, Atspi, heard)
            outcome.append(None)
        except BaseException as e:  # noqa: BLE001
            outcome.append(e)
        finally:
            service.stop()
        pyatspi.Registry.stop()
        return False

    GLib.idle_add(body)
    pyatspi.Registry.start(gil=False)
    if outcome and outcome[0] is not None:
        raise outcome[0]


def walk_keys(program, env, children, pyatspi, Atspi, heard):
    pump, app_proc, alive, app = desk.launch(program, env, children, pyatspi, "http://127.0.0.1:9",
                                             "while keys were sent")

    def tree():
        pump()
        alive()
        return desk.walk(app, pump)

    def on_screen(match):
        """The first object on screen `match` takes, looked up narrowly (no
        walk of the whole window at each try of a wait)."""
        pump()
        alive()
        return desk.find(app, match)

    def shown(role, name):
        return on_screen(lambda n: n.role == role and n.name == name)

    def window():
        alive()
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.getRoleName() == "frame":
                return child
        return None

    # The window is looked up among the application's children, not by a
    # walk of the whole tree after every key, and again only if it went.
    frame = [wait_for("the program shows no window", window, pump=pump)]

    # No window manager gives the window the focus: a click on a line that
    # does nothing (the note under the composer) does, as a user's first
    # click would. Every step after it is made by keys.
    note = wait_for("the note under the composer never showed",
                    lambda: on_screen(lambda n: n.role == "label" and n.name.startswith("ИИ может ошибаться")))
    box = note.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")

    def settled():
        """Everything the program sent before now has reached the reader: a
        call it answers after the events it sent earlier (the bus keeps one
        sender's messages in order), then the events handled."""
        pump()
        try:
            box = frame[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except desk.bus_error():
            frame[0] = wait_for("the program shows no window", window, pump=pump)
            box = frame[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pump()
        return box

    def press(key, shift=False):
        if shift:
            Atspi.generate_keyboard_event(KEYS["Shift"], None, Atspi.KeySynthType.PRESS)
        Atspi.generate_keyboard_event(KEYS[key], None, Atspi.KeySynthType.PRESSRELEASE)
        if shift:
            Atspi.generate_keyboard_event(KEYS["Shift"], None, Atspi.KeySynthType.RELEASE)

    def key(name, shift=False):
        """One key; what the reader was told of the focus because of it."""
        start = len(heard)
        press(name, shift)
        wait_for(f"{'Shift+' if shift else ''}{name} moved the focus nowhere a reader was told of",
                 lambda: (pump(), alive(), len(heard) > start)[2],
                 on_timeout=lambda: f"; the focus last told: {[str(h) for h in heard[-3:]]}")
        settled()
        return heard[start:]

    def enter(what, container_of, item_named, back=False, most=160):
        """Tab (Shift+Tab when `back`) until the focus comes into the list
        `container_of()` finds; the reader must hear the item it landed on
        last, and never the list (nor what holds it) after it."""
        container = wait_for(f"no {what} on screen", lambda: on_screen(container_of))
        # The list and what holds it up to the window: a word of any of them
        # after the item's is what a reader would speak.
        holders = [container.acc] + [p.acc for p in container.path if p.role not in ("application", "frame")]
        for _ in range(most):
            told = key("Tab", back)
            if not any(t.source is not None and (t.source in holders or t.parent == container.acc) for t in told):
                continue
            said = "; told: " + ", ".join(str(t) for t in told)
            items = [i for i, t in enumerate(told) if t.source is not None and t.parent == container.acc]
            if not items:
                fail(f"entering {what}, the reader was told of the list but of none of its items{said}")
            late = [t for t in told[items[0]:] if t.source in holders]
            if late:
                fail(f"entering {what}, the reader was told of {late[0]} after its item, so it speaks "
                     f"that in place of the item{said}")
            last = told[-1]
            if last.parent != container.acc:
                fail(f"entering {what}, the last focus the reader was told of is not an item of the list{said}")
            if not item_named(last.name):
                fail(f"entering {what}, the keyboard landed on {last.name!r}{said}")
            return last
        fail(f"{most} presses of Tab never came into {what}")

    def go(title):
        """A page reached by keys: its side panel button, else the account
        menu's row."""
        for _ in range(60):
            told = key("Tab")
            if told and told[-1].role == "push button" and told[-1].name in (title, ACCOUNT):
                break
        else:
            fail(f"Tab never reached the side panel's {title!r} nor the account menu")
        if told[-1].name == ACCOUNT:
            key("space")
            for _ in range(20):
                told = key("Down")
                if told and told[-1].role == "menu item" and told[-1].name == title:
                    break
            else:
                fail(f"the account menu offers no {title!r} to the arrows")
            press("Return")
        else:
            press("space")
        wait_for(f"the page {title!r} never showed", lambda: shown("heading", title),
                 on_timeout=lambda: f"; headings: {[n.name for n in tree() if n.role == 'heading' and n.showing]}"
                                    f"; told: {[str(t) for t in heard[-4:]]}")

    def list_named(name, role="list"):
        return lambda n: n.role == role and n.name == name

    # The chats list: the open chat.
    wait_for("the conversation never appeared", lambda: shown("list", "Сообщения"))
    enter("the chats list", list_named("Чаты"), lambda n: n == OPEN_CHAT)
    # The conversation: a button of a message on screen.
    enter("the conversation", list_named("Сообщения"), lambda n: bool(n.strip()))
    # Backwards into it, too: the last button on screen.
    key("Tab")
    enter("the conversation from below", list_named("Сообщения"), lambda n: bool(n.strip()), back=True)

    go("Модели")
    enter("the models page's cards", list_named("Доступные модели"), lambda n: n.endswith(", Выбрана"))
    go("Библиотека")
    enter("the library's pictures", list_named("Картинки"), lambda n: bool(n.strip()))

    # A provider's row of model pills on the settings' own providers tab.
    go("Настройки")
    for _ in range(160):
        told = key("Tab")
        if told and told[-1].name == "Свои провайдеры":
            break
    else:
        fail("Tab never reached the settings' tab Свои провайдеры")
    press("space")
    wait_for("the tab Свои провайдеры never showed", lambda: shown("heading", "Свои провайдеры"))
    # The provider's models unfold under their button.
    models = ("модель", "модели", "моделей")
    for _ in range(40):
        told = key("Tab")
        if told and told[-1].role == "push button" and told[-1].name[:1].isdigit() \
                and told[-1].name.split(" ▾")[0].endswith(models):
            break
    else:
        fail("Tab never reached a provider's models button")
    press("space")
    pills = lambda n: n.role == "list" and n.name.endswith(models)  # noqa: E731
    enter("a provider's model pills", pills, lambda n: bool(n.strip()))

    # The import's list of sessions found on this computer, in its sheet
    # opened from the new chat's screen; Escape closes the sheet and the
    # keyboard is back on the button that opened it.
    def tab_to(what, named, most=60):
        for _ in range(most):
            told = key("Tab")
            if told and named(told[-1]):
                return told[-1]
        fail(f"Tab never reached {what}")

    tab_to("the side panel's Новый чат", lambda t: t.role == "push button" and t.name == "Новый чат")
    press("space")
    opener = tab_to("the new chat's import button",
                    lambda t: t.role == "push button" and t.name.startswith("Продолжить сессию"))
    press("space")
    wait_for("the import sheet never showed", lambda: shown("dialog", "Импорт сессии"))
    enter("the sessions found", list_named("Сессии на этом компьютере"), lambda n: bool(n.strip()))
    told = key("Escape")
    if told[-1].source != opener.source:
        fail(f"Escape left the keyboard on {told[-1]}, not on the button that opened the import")
    wait_for("Escape left the import sheet open", lambda: not shown("dialog", "Импорт сессии"))

    print("ok: entering the chats list, the conversation, the model cards, the pictures, the model pills "
          "and the sessions to import, "
          "the reader hears the item last", flush=True)


if __name__ == "__main__":
    main()
