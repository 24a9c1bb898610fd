#!/usr/bin/env python3
"""Fails when an include points up a floor.

    scripts/check_floors.py <source root>

The floors are README's: inside apps/settings/src a folder includes folders of its own floor or
below (APP_FLOORS, top first), and a pane never includes another pane (panes/kit is what they
share); runtime/<kind>/<module> includes modules of its own kind or below (KINDS, bottom first)
and nothing of the application.
"""
import os
import re
import sys

APP_FLOORS = [['app'], ['commands', 'executor', 'shell', 'panes'], ['resources'], ['input', 'display', 'accounts', 'account_probe', 'sidebar', 'app_candidates', 'operation_state', 'os_release', 'power_labels', 'preferences', 'view_builders'], ['payloads']]
KINDS = ['base', 'device', 'stores', 'services', 'ui']

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = ('.hpp', '.cpp', '.h', '.cc')


def sources(folder):
    for dp, dn, fn in os.walk(folder):
        dn.sort()
        for f in sorted(fn):
            if f.endswith(SOURCES):
                yield os.path.join(dp, f)


def main(root):
    app = os.path.join(root, 'apps/settings/src')
    floor = {d: i for i, names in enumerate(APP_FLOORS) for d in names}
    modules = {}
    runtime = os.path.join(root, 'runtime')
    for kind in sorted(os.listdir(runtime)):
        if os.path.isdir(os.path.join(runtime, kind)):
            if kind not in KINDS:
                print('runtime/%s: a kind the floor list does not know' % kind)
                return 1
            for m in os.listdir(os.path.join(runtime, kind)):
                if os.path.isdir(os.path.join(runtime, kind, m)):
                    modules[m] = kind
    faults = []
    for d in sorted(os.listdir(app)):
        if os.path.isdir(os.path.join(app, d)) and d not in floor:
            faults.append('apps/settings/src/%s: a folder the floor list does not place' % d)
    for d in sorted(floor):
        for path in sources(os.path.join(app, d)):
            rel = os.path.relpath(path, app)
            parts = rel.split('/')
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                top = inc.split('/')[0]
                if '/' not in inc:
                    continue
                if top in floor and floor[top] < floor[d]:
                    faults.append('%s includes %s: up from %s to %s'
                                  % (rel, inc, d, top))
                if d == 'panes' == top and len(parts) > 2:
                    mine, theirs = parts[1], inc.split('/')[1]
                    if theirs != mine and theirs != 'kit':
                        faults.append('%s includes %s: one pane includes another' % (rel, inc))
    for m, kind in sorted(modules.items()):
        for path in sources(os.path.join(runtime, kind, m)):
            rel = os.path.relpath(path, root)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                top = inc.split('/')[0]
                if '/' not in inc:
                    continue
                if top in modules and KINDS.index(modules[top]) > KINDS.index(kind):
                    faults.append('%s includes %s: up from %s to %s'
                                  % (rel, inc, kind, modules[top]))
                elif top in floor and top not in modules:
                    faults.append('%s includes %s: the runtime includes the application'
                                  % (rel, inc))
    for fault in faults:
        print(fault)
    print('%d fault%s against the floors' % (len(faults), '' if len(faults) == 1 else 's'))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
