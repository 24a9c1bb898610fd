#!/usr/bin/python3
"""Reads and drives the program as a screen reader does, through the accessibility registry.

  screen_reader.py dump                       the application's tree as JSON
  screen_reader.py do ROLE NAME ACTION        performs a node's action; prints true or false
  screen_reader.py focus ID                   gives the keyboard to the node with that id
                                              attribute; prints true or false
  screen_reader.py cache                      the items the application's cache interface
                                              answers, as a count
  screen_reader.py watch EVENT ROLE NAME OP   listens for EVENT, then does OP ("grab-focus", or
                                              an action name) on the node; prints the events
  screen_reader.py keys EVENTS CONSUME XDOTOOL...
                                              listens for the events (comma-separated) and, as
                                              a key listener, for keys, consuming those named
                                              in CONSUME (comma-separated, may be empty); runs
                                              xdotool with the rest of the arguments; prints
                                              {"keys": [...], "events": [...]} once quiet
  screen_reader.py hear EVENTS TEXT XDOTOOL...
                                              listens for the events (comma-separated), runs
                                              xdotool with the rest of the arguments and prints
                                              the events once one carrying TEXT came (or after
                                              EVENT_LIMIT_MS): for what comes seconds later

The buses come from the environment (AT_SPI_BUS_ADDRESS, DBUS_SESSION_BUS_ADDRESS), the X
display from DISPLAY.
"""
import json
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "Settings"
# How long "watch" waits for the node's event at most, and for repeats once it came.
EVENT_LIMIT_MS = 20000
REPEAT_WAIT_MS = 500


def find_app(limit=15.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_NAME:
                return app
        time.sleep(0.1)
    raise SystemExit("no application named %r on the registry" % APP_NAME)


def describe(node):
    out = {
        "role": node.getRoleName(),
        "name": node.name,
        "description": node.description,
        "states": sorted(pyatspi.stateToString(s) for s in node.getState().getStates()),
        "attributes": dict(a.split(":", 1) for a in node.getAttributes()),
        "actions": [],
        "relations": {},
    }
    for relation in node.getRelationSet():
        kind = str(relation.getRelationType()).split("RELATION_")[-1].split(" ")[0].lower()
        out["relations"][kind] = [relation.getTarget(i).name
                                  for i in range(relation.getNTargets())]
    try:
        value = node.queryValue()
        out["value"] = {"current": value.currentValue, "minimum": value.minimumValue,
                        "maximum": value.maximumValue, "step": value.minimumIncrement}
    except NotImplementedError:
        pass
    try:
        action = node.queryAction()
        out["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        text = node.queryText()
        out["text"] = text.getText(0, -1)
        out["characters"] = text.characterCount
    except NotImplementedError:
        pass
    return out


def walk(node, depth=0):
    entry = describe(node)
    entry["depth"] = depth
    nodes = [entry]
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            nodes += walk(child, depth + 1)
    return nodes


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def perform(node, op):
    if op == "grab-focus":
        return node.queryComponent().grabFocus()
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == op:
            return action.doAction(i)
    raise SystemExit("the node has no action %r" % op)


# How long "keys" waits after the last key or event before it reports.
QUIET_MS = 1500


def keys(argv):
    wanted = [e for e in argv[2].split(",") if e]
    consume = set(k for k in argv[3].split(",") if k)
    command = ["/usr/bin/xdotool"] + argv[4:]
    heard_keys = []
    heard_events = []
    loop = GLib.MainLoop()
    quiet = {"timer": None}

    def settle():
        if quiet["timer"] is not None:
            GLib.source_remove(quiet["timer"])
        quiet["timer"] = GLib.timeout_add(QUIET_MS, loop.quit)

    def on_key(event):
        consumed = event.event_string in consume
        heard_keys.append({"pressed": event.type == pyatspi.KEY_PRESSED_EVENT,
                           "string": event.event_string, "code": event.hw_code,
                           "sym": event.id, "modifiers": event.modifiers,
                           "consumed": consumed})
        settle()
        return consumed

    def on_event(event):
        source = event.source
        entry = {"type": event.type, "detail1": event.detail1}
        try:
            entry["role"] = source.getRoleName()
            entry["name"] = source.name
            entry["states"] = sorted(pyatspi.stateToString(s)
                                     for s in source.getState().getStates())
        except Exception as error:  # a source that is gone is a fault the caller looks for
            entry["gone"] = str(error)
        if isinstance(event.any_data, str):
            entry["data"] = event.any_data
        heard_events.append(entry)
        settle()

    for name in wanted:
        pyatspi.Registry.registerEventListener(on_event, name)
    pyatspi.Registry.registerKeystrokeListener(
        on_key, mask=pyatspi.allModifiers(),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)

    def run_keys():
        subprocess.run(command, check=True)
        settle()
        return False

    # Give the registry a moment to tell the application someone listens.
    GLib.timeout_add(700, run_keys)
    GLib.timeout_add(EVENT_LIMIT_MS, loop.quit)
    loop.run()
    print(json.dumps({"keys": heard_keys, "events": heard_events}))


def hear(argv):
    wanted = [e for e in argv[2].split(",") if e]
    text = argv[3]
    command = ["/usr/bin/xdotool"] + argv[4:]
    heard_events = []
    loop = GLib.MainLoop()
    done = []

    def on_event(event):
        entry = {"type": event.type, "detail1": event.detail1}
        try:
            entry["role"] = event.source.getRoleName()
            entry["name"] = event.source.name
            entry["id"] = dict(a.split(":", 1)
                               for a in event.source.getAttributes()).get("id", "")
        except Exception as error:  # a source that is gone is a fault the caller looks for
            entry["gone"] = str(error)
        if isinstance(event.any_data, str):
            entry["data"] = event.any_data
        heard_events.append(entry)
        # The awaited event came: a little longer for any that follow it, then done.
        if text in entry.get("data", "") and not done:
            done.append(True)
            GLib.timeout_add(REPEAT_WAIT_MS, loop.quit)

    for name in wanted:
        pyatspi.Registry.registerEventListener(on_event, name)

    def run_keys():
        subprocess.run(command, check=True)
        return False

    # Give the registry a moment to tell the application someone listens.
    GLib.timeout_add(700, run_keys)
    GLib.timeout_add(EVENT_LIMIT_MS, loop.quit)
    loop.run()
    print(json.dumps({"events": heard_events}))


def find_id(node, wanted):
    if dict(a.split(":", 1) for a in node.getAttributes()).get("id") == wanted:
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find_id(child, wanted)
            if found is not None:
                return found
    return None


def cache_items():
    """Asks every application named APP_NAME on the registry for its cache, as clients do."""
    from gi.repository import Gio
    import os
    bus = Gio.DBusConnection.new_for_address_sync(
        os.environ["AT_SPI_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    children = bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                             "org.a11y.atspi.Accessible", "GetChildren", None, None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    for name, path in children:
        title = bus.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")),
                              None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        if title != APP_NAME:
            continue
        items = bus.call_sync(name, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache",
                              "GetItems", None, None, Gio.DBusCallFlags.NONE, 5000,
                              None).unpack()[0]
        return len(items)
    raise SystemExit("no application named %r on the registry" % APP_NAME)


def main(argv):
    if argv[1] == "cache":
        find_app()
        print(json.dumps(cache_items()))
        return
    if argv[1] == "focus":
        node = find_id(find_app(), argv[2])
        if node is None:
            raise SystemExit("no node with that id")
        print(json.dumps(node.queryComponent().grabFocus()))
        return
    if argv[1] == "keys":
        find_app()
        keys(argv)
        return
    if argv[1] == "hear":
        find_app()
        hear(argv)
        return
    app = find_app()
    if argv[1] == "dump":
        print(json.dumps({"application": app.name, "nodes": walk(app)}))
        return
    node = find(app, argv[3], argv[4]) if argv[1] == "watch" else find(app, argv[2], argv[3])
    if node is None:
        raise SystemExit("no node with that role and name")
    if argv[1] == "do":
        print(json.dumps(perform(node, argv[4])))
        return
    events = []
    loop = GLib.MainLoop()

    def heard(event):
        source = event.source
        events.append({"type": event.type, "detail1": event.detail1,
                       "role": source.getRoleName() if source else None,
                       "name": source.name if source else None})
        # The node's own event has come: a little longer for any that would follow it (a
        # repeat is a fault the caller looks for), then done. A busy machine may take seconds
        # to deliver the first, so its arrival ends the wait rather than a fixed time.
        if events[-1]["name"] == argv[4] and not waiting_for_repeats:
            waiting_for_repeats.append(True)
            GLib.timeout_add(REPEAT_WAIT_MS, loop.quit)

    waiting_for_repeats = []
    pyatspi.Registry.registerEventListener(heard, argv[2])
    # Give the registry a moment to tell the application someone listens.
    GLib.timeout_add(500, lambda: perform(node, argv[5]) and False)
    GLib.timeout_add(EVENT_LIMIT_MS, loop.quit)
    loop.run()
    print(json.dumps(events))


if __name__ == "__main__":
    main(sys.argv)
