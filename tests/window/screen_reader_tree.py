"""The window as a screen reader gets it through AT-SPI: names, labels, plain descriptions,
the plot as a chart that Tab reaches, its cursor's column said at once and its menu on the
menu key. Run by screen_reader_test.sh against a running velkor; keys go in with xdotool."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

HANG_S = 60


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, test):
    deadline = time.monotonic() + HANG_S
    while time.monotonic() < deadline:
        pump()
        result = test()
        if result:
            return result
        time.sleep(0.1)
    fail("no " + what + " after %d s" % HANG_S)


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True, timeout=10)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == "velkor":
            return child
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRole() == role and (name is None or node.name == name):
            return node
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


said = []


def on_description(event):
    if event.source is not None and event.source.getRole() == pyatspi.ROLE_CHART:
        said.append(event.source.description)


velkor = wait_for("velkor on the accessibility bus", app)
window = wait_for("the main window", lambda: find(velkor, pyatspi.ROLE_FRAME))
chart = wait_for("the plot as a chart",
                 lambda: find(window, pyatspi.ROLE_CHART, "Verlauf der vier Kanäle"))
address = find(window, pyatspi.ROLE_TEXT, "Velkor-Adr")
if address is None:
    fail("no text field named Velkor-Adr")
if "Velkor-Adr:" not in labelled_by(address):
    fail("the address box is not labelled by Velkor-Adr: " + repr(labelled_by(address)))
windows = find(window, pyatspi.ROLE_LIST, "Fenster")
if windows is None:
    fail("no list named Fenster")
# After the start-up's Reset the labels show the times; their descriptions give the dates.
wait_for("a column in the plot's description", lambda: "Spalte" in chart.description)
for name in ("Start", "Ende"):
    label = find(window, pyatspi.ROLE_LABEL, name)
    if label is None:
        fail("no label named " + name)
    print("%s: %s" % (name, label.description))
    if not label.description.endswith(("s", "min", "jetzt")) or " 20" not in label.description:
        fail("%s says %r" % (name, label.description))
for node in walk(window):
    if "<" in node.description or "&#" in node.description:
        fail("markup in the description of %s %r: %r" % (node.getRoleName(), node.name,
                                                         node.description))
if not chart.getState().contains(pyatspi.STATE_FOCUSABLE):
    fail("the plot takes no focus")
print("names, labels and plain descriptions: ok")

# Tab goes port button, Reset, list, address box, plot.
pyatspi.Registry.registerEventListener(on_description,
                                       "object:property-change:accessible-description")
key("Tab", "Tab", "Tab", "Tab")
wait_for("the focus on the plot", lambda: chart.getState().contains(pyatspi.STATE_FOCUSED))
wait_for("the cursor's column", lambda: chart.description.startswith("Spalte "))
first = chart.description
column = int(first.split(",")[0].split()[1])
key("Home")
wait_for("column 0 said", lambda: any(text.startswith("Spalte 0, ") for text in said))
print("Home: " + chart.description.replace("\n", " | "))
for line in ("Kanal 0: ", "Kanal 3: "):
    if line not in chart.description:
        fail("no %r in %r" % (line, chart.description))
key("Right")
wait_for("column 1 said", lambda: any(text.startswith("Spalte 1, ") for text in said))
print("the cursor's moves are said; it started at column %d" % column)

# Qt keeps its popups out of the tree: a screen reader follows them by their focus events.
focused = []


def on_focus(event):
    if event.detail1 == 1 and event.source is not None:
        focused.append((event.source.getRoleName(), event.source.name))


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
key("Menu")
wait_for("the plot's menu", lambda: subprocess.run(
    ["xdotool", "search", "--onlyvisible", "--classname", "velkor"], capture_output=True,
    text=True, timeout=10).stdout.count("\n") >= 2)
key("Down", "Down")
wait_for("its item Jeden Sweep speichern…",
         lambda: ("menu item", "Jeden Sweep speichern…") in focused)
print("the menu key opened the plot's menu: " + repr(focused))
key("Escape")
