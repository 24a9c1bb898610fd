#!/usr/bin/python3
"""Reads and drives the program as a screen reader does, through the accessibility registry.

  screen_reader.py dump                       the application's tree as JSON
  screen_reader.py do ROLE NAME ACTION        performs a node's action; prints true or false
  screen_reader.py watch EVENT ROLE NAME OP   listens for EVENT, then does OP ("grab-focus", or
                                              an action name) on the node; prints the events

The buses come from the environment (AT_SPI_BUS_ADDRESS, DBUS_SESSION_BUS_ADDRESS).
"""
import json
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
    }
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


def main(argv):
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
