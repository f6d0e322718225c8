"""The Pod made from the Fleet: the committed pair agrees, the Pod carries the
template, a drift is found, and a Fleet it cannot read is named."""

import copy
import io
import pathlib
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "deploy"))

import pod_from_fleet  # noqa: E402
from pod_from_fleet import desired_state  # noqa: E402

FLEET = ROOT / "deploy" / "manifests" / "fleet.yaml"
POD = ROOT / "deploy" / "manifests" / "pod.yaml"


def load(path):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def run(arguments):
    error = io.StringIO()
    with redirect_stderr(error):
        code = pod_from_fleet.main(arguments)
    return code, error.getvalue()


class CommittedPodTest(unittest.TestCase):
    def test_the_committed_pod_is_what_the_fleet_makes(self):
        self.assertEqual(run(["--check"]), (0, ""))

    def test_the_pod_carries_the_template_and_the_game_port(self):
        fleet_pod = desired_state(pod_from_fleet.pod_template(load(FLEET)))
        pod = load(POD)
        self.assertEqual(pod["kind"], "Pod")
        self.assertEqual(
            desired_state(pod)["terminationGracePeriodSeconds"],
            fleet_pod["terminationGracePeriodSeconds"],
        )
        self.assertEqual(desired_state(pod)["volumes"], fleet_pod["volumes"])
        container = desired_state(pod)["containers"][0]
        template = fleet_pod["containers"][0]
        for name in ("image", "resources", "readinessProbe", "livenessProbe", "securityContext"):
            self.assertEqual(container[name], template[name], name)
        self.assertEqual(
            container["ports"],
            [{"name": "game", "containerPort": 50051, "hostPort": 50051, "protocol": "TCP"}],
        )


class DriftTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.fleet = pathlib.Path(self.directory.name) / "fleet.yaml"
        self.pod = pathlib.Path(self.directory.name) / "pod.yaml"
        self.fleet.write_text(FLEET.read_text(encoding="utf-8"), encoding="utf-8")
        self.files = ["--fleet", str(self.fleet), "--pod", str(self.pod)]

    def tearDown(self):
        self.directory.cleanup()

    def test_write_then_check_agrees(self):
        self.assertEqual(run(self.files + ["--write"]), (0, ""))
        self.assertEqual(run(self.files + ["--check"]), (0, ""))

    def test_a_changed_template_is_a_drift(self):
        self.assertEqual(run(self.files + ["--write"]), (0, ""))
        fleet = load(self.fleet)
        desired_state(pod_from_fleet.pod_template(fleet))["terminationGracePeriodSeconds"] = 30
        self.fleet.write_text(yaml.safe_dump(fleet), encoding="utf-8")
        self.assertEqual(
            run(self.files + ["--check"]),
            (
                1,
                f"pod_from_fleet.py: {self.pod} is not what {self.fleet} makes; "
                "run deploy/pod_from_fleet.py --write\n",
            ),
        )

    def test_a_missing_pod_is_named(self):
        code, error = run(self.files + ["--check"])
        self.assertEqual(code, 1)
        self.assertIn(str(self.pod), error)


class FleetErrorTest(unittest.TestCase):
    def test_fleets_it_cannot_read(self):
        fleet = load(FLEET)

        def changed(change):
            broken = copy.deepcopy(fleet)
            change(broken)
            return broken

        game_server = pod_from_fleet.game_server_template
        cases = [
            ("not a Fleet", changed(lambda f: f.update(kind="Pod")), "not a Fleet but 'Pod'"),
            (
                "no game server template",
                changed(lambda f: desired_state(f).pop("template")),
                "the Fleet has no game server template",
            ),
            (
                "no Pod template",
                changed(lambda f: game_server(f).pop("template")),
                "the Fleet has no Pod template",
            ),
            (
                "another container",
                changed(lambda f: game_server(f).update(container="other")),
                "the Fleet's template has no container 'other'",
            ),
            (
                "a port without its number",
                changed(lambda f: game_server(f)["ports"][0].pop("containerPort")),
                "the Fleet's port 'game' has no containerPort",
            ),
        ]
        for name, broken, message in cases:
            with self.subTest(name):
                with self.assertRaises(pod_from_fleet.FleetError) as raised:
                    pod_from_fleet.pod_from_fleet(broken)
                self.assertEqual(str(raised.exception), message)


if __name__ == "__main__":
    unittest.main()
