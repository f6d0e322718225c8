#!/usr/bin/env python3
"""Makes the plain Pod of one world from the Fleet's game server template.

    deploy/pod_from_fleet.py [--fleet FLEET.yaml] [--pod POD.yaml] (--write | --check)

The Pod is the template's Pod as it stands, with the game server's ports on
the game container: each one's containerPort, and the same port on the host
(on a cluster Agones picks the host's port; one world on one machine takes the
container's). --write writes it; --check exits with 1 when the Pod file is not
what the Fleet makes, so that the two cannot drift apart.
"""

import argparse
import copy
import pathlib
import sys

import yaml

HERE = pathlib.Path(__file__).resolve().parent
FLEET = HERE / "manifests" / "fleet.yaml"
POD = HERE / "manifests" / "pod.yaml"
HEADER = (
    "# One world in a plain Pod, for `podman kube play` and clusters without Agones.\n"
    "# Made from fleet.yaml by deploy/pod_from_fleet.py --write: edit the Fleet, not this.\n"
)


# The key under which every Kubernetes manifest keeps the object's desired
# state (a Fleet's, a game server template's, a Pod's): the format's name, so
# it is written once, here.
DESIRED_STATE = "spec"


class FleetError(Exception):
    pass


def at(node, keys, what):
    """The value under the keys of nested mappings, or FleetError naming what."""
    for key in keys:
        if not isinstance(node, dict) or key not in node:
            raise FleetError(f"the Fleet has no {what}")
        node = node[key]
    return node


def desired_state(manifest):
    """A manifest's desired state (a KeyError when it has none)."""
    return manifest[DESIRED_STATE]


def game_server_template(fleet):
    return at(fleet, [DESIRED_STATE, "template", DESIRED_STATE], "game server template")


def pod_template(fleet):
    return at(game_server_template(fleet), ["template"], "Pod template")


def pod_from_fleet(fleet):
    """The Pod manifest (a dict) of the Fleet's game server template."""
    if fleet.get("kind") != "Fleet":
        raise FleetError(f"not a Fleet but {fleet.get('kind')!r}")
    game_server = game_server_template(fleet)
    template = pod_template(fleet)
    pod_body = copy.deepcopy(at(template, [DESIRED_STATE], "Pod in its template"))
    containers = at(pod_body, ["containers"], "containers in its Pod template")
    name = game_server.get("container", containers[0]["name"] if containers else None)
    game = [c for c in containers if c.get("name") == name]
    if len(game) != 1:
        raise FleetError(f"the Fleet's template has no container {name!r}")
    ports = []
    for port in at(game_server, ["ports"], "game server ports"):
        if "containerPort" not in port:
            raise FleetError(f"the Fleet's port {port.get('name')!r} has no containerPort")
        ports.append(
            {
                "name": port["name"],
                "containerPort": port["containerPort"],
                "hostPort": port["containerPort"],
                "protocol": port.get("protocol", "TCP"),
            }
        )
    game[0]["ports"] = ports
    metadata = {"name": at(fleet, ["metadata", "name"], "name")}
    labels = template.get("metadata", {}).get("labels")
    if labels:
        metadata["labels"] = dict(labels)
    annotations = template.get("metadata", {}).get("annotations")
    if annotations:
        metadata["annotations"] = dict(annotations)
    return {"apiVersion": "v1", "kind": "Pod", "metadata": metadata, DESIRED_STATE: pod_body}


def pod_text(fleet_path):
    with open(fleet_path, encoding="utf-8") as f:
        fleet = yaml.safe_load(f)
    pod = pod_from_fleet(fleet)
    return HEADER + yaml.safe_dump(pod, sort_keys=False, default_flow_style=False, width=100)


def main(arguments):
    parser = argparse.ArgumentParser(prog="pod_from_fleet.py")
    parser.add_argument("--fleet", default=str(FLEET))
    parser.add_argument("--pod", default=str(POD))
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--write", action="store_true")
    action.add_argument("--check", action="store_true")
    options = parser.parse_args(arguments)
    try:
        text = pod_text(options.fleet)
    except (FleetError, OSError, yaml.YAMLError) as error:
        print(f"pod_from_fleet.py: {options.fleet}: {error}", file=sys.stderr)
        return 1
    if options.write:
        pathlib.Path(options.pod).write_text(text, encoding="utf-8")
        return 0
    try:
        current = pathlib.Path(options.pod).read_text(encoding="utf-8")
    except OSError as error:
        print(f"pod_from_fleet.py: {error}", file=sys.stderr)
        return 1
    if current != text:
        print(
            f"pod_from_fleet.py: {options.pod} is not what {options.fleet} makes; "
            "run deploy/pod_from_fleet.py --write",
            file=sys.stderr,
        )
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
