"""The shadow lab's page in headless Chromium, driven as a person drives it, against the
rollouts' rule table and the render command. Run with Debian's python3:

  AREASHADOWS_PROGRAM=build/bin/areashadows RULE_STATES=build/bin/rule_states \
    /usr/bin/python3 tests/lab/browser/lab_page_test.py
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lab_browser import LabPage, LabServer, chromium, png_pixels, wait_for_file  # noqa: E402

PROGRAM = os.environ["AREASHADOWS_PROGRAM"]
RULE_STATES = os.environ["RULE_STATES"]
SIZE = ["--width", "320", "--height", "180"]
OBJ_SCENE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures",
                         "render", "obj_scene.json")


def rule_states(mode, transparent, skip):
    """Every parameter's enabled state as the rule table gives it."""
    out = subprocess.run([RULE_STATES, str(mode), str(transparent), str(skip)],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def set_message(setting):
    """What `--set` answers for a setting that it refuses, without the program's name."""
    result = subprocess.run([PROGRAM, "patterns", "--set", setting],
                            capture_output=True, text=True)
    assert result.returncode == 2, result
    return result.stderr.strip().removeprefix("areashadows: ")


class LabPageTest(unittest.TestCase):
    def setUp(self):
        self.downloads = tempfile.TemporaryDirectory()
        self.server = LabServer(PROGRAM, *SIZE)
        self.driver = chromium(self.downloads.name)
        self.page = LabPage(self.driver, self.server.url)

    def tearDown(self):
        self.driver.quit()
        status, out, err = self.server.stop()
        self.assertEqual(status, 0, err)
        self.assertIn("has stopped", out)
        self.downloads.cleanup()

    def enabled(self, name):
        return self.page.element("p-" + name).is_enabled()

    def test_the_controls_follow_the_rollouts_rule_table(self):
        mode_list = Select(self.page.element("p-shadow_Mode"))
        transparent = self.page.element("p-shadow_Transparent")
        cases = [("Simple", 0, False), ("Box Light", 3, False), ("Disc Light", 2, False),
                 ("Sphere Light", 4, True), ("Rectangle Light", 1, True)]
        for label, mode, transparent_on in cases:
            with self.subTest(mode=label, transparent=transparent_on):
                mode_list.select_by_visible_text(label)
                if transparent.is_selected() != transparent_on:
                    transparent.click()
                self.page.settle()
                expected = rule_states(mode, int(transparent_on), 1)
                shown = {name: self.enabled(name) for name in expected}
                self.assertEqual(shown, expected)
                if mode == 0:
                    self.assertFalse(self.enabled("pass1"))
                    self.assertFalse(self.enabled("shadow_width"))
                if mode == 3:
                    self.assertTrue(self.enabled("shadow_height"))

    def test_a_change_renders_again_and_a_bad_value_changes_nothing(self):
        before = (self.page.image_png(), self.page.element("figures").text)
        field = self.page.element("p-pass1")
        field.clear()
        field.send_keys("6", Keys.TAB)
        self.page.settle()
        after = (self.page.image_png(), self.page.element("figures").text)
        self.assertNotEqual(after[0], before[0])
        self.assertNotEqual(after[1], before[1])
        self.assertIn("rays per point", after[1])

        version = self.page.version()
        for bad in ["abc", "99", "2.5"]:
            with self.subTest(value=bad):
                field.clear()
                field.send_keys(bad, Keys.TAB)
                self.page.settle()
                self.assertEqual(self.page.element("e-pass1").text, set_message("pass1=" + bad))
                self.assertEqual(self.page.version(), version)
                self.assertEqual(self.page.image_png(), after[0])

    def test_fifty_quick_changes_end_with_the_last_ones_image(self):
        first = self.page.version()
        for i in range(50):
            self.page.change("pass1", str(1 + i % 15))
        self.page.settle()
        self.assertEqual(self.page.version(), first + 50)
        self.assertEqual(self.page.element("p-pass1").get_attribute("value"), "5")
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "last.png")
            subprocess.run([PROGRAM, "render", *SIZE, "--set", "pass1=5", "--out", out],
                           check=True, capture_output=True)
            with open(out, "rb") as file:
                self.assertEqual(png_pixels(self.page.image_png()), png_pixels(file.read()))

    def save_and_render(self):
        """Saves the scene from the page and renders the file where it was downloaded."""
        self.page.element("save").click()
        saved = wait_for_file(self.downloads.name, "scene.json")
        out = os.path.join(self.downloads.name, "saved.png")
        subprocess.run([PROGRAM, "render", saved, *SIZE, "--out", out],
                       check=True, capture_output=True)
        with open(out, "rb") as file:
            self.assertEqual(png_pixels(self.page.image_png()), png_pixels(file.read()))

    def test_the_saved_scene_renders_to_the_same_pixels(self):
        Select(self.page.element("p-shadow_Mode")).select_by_visible_text("Box Light")
        for name, value in [("shadow_height", "4.5"), ("blur", "2.25"), ("pass2", "7"),
                            ("aa_threshold", "0.3,0.2,0.1"), ("jitter_amt", "0.7")]:
            self.page.change(name, value)
        self.page.settle()
        self.save_and_render()

    def test_a_saved_scene_names_its_obj_files_from_its_folder(self):
        shutil.copy(os.path.join(os.path.dirname(OBJ_SCENE), "tetrahedron.obj"),
                    self.downloads.name)
        self.driver.quit()
        self.server.stop()
        self.server = LabServer(PROGRAM, OBJ_SCENE, *SIZE)
        self.driver = chromium(self.downloads.name)
        self.page = LabPage(self.driver, self.server.url)
        self.page.change("pass1", "3")
        self.page.settle()
        self.save_and_render()
        with open(os.path.join(self.downloads.name, "scene.json")) as saved:
            self.assertEqual(json.load(saved)["objects"][1]["file"], "tetrahedron.obj")


class LabRequestTest(unittest.TestCase):
    """The server itself: malformed requests get 400 and it goes on."""

    def test_malformed_requests_get_400_and_the_server_goes_on(self):
        server = LabServer(PROGRAM, *SIZE)
        try:
            def change(**fields):
                return json.dumps(fields).encode()
            bad = [("/set", change(light="0", name="pass1")),
                   ("/set", change(light="7", name="pass1", value="3")),
                   ("/set", change(light="0", name="nothing", value="3")),
                   ("/set", b'{"light": "0", "name": "\xff", "value": "1"}'),
                   ("/set", change(**{f"x{i}": "1" for i in range(20)})),
                   ("/render?version=zero&size=full", None), ("/render?version=0&size=huge", None),
                   ("/pattern?light=-1", None), ("/controls?extra=1", None)]
            for path, body in bad:
                with self.subTest(path=path, body=body):
                    request = urllib.request.Request(server.url + path.lstrip("/"), data=body,
                                                     headers={"Content-Type": "application/json"})
                    with self.assertRaises(urllib.error.HTTPError) as refused:
                        urllib.request.urlopen(request)
                    self.assertEqual(refused.exception.code, 400)
            with urllib.request.urlopen(server.url + "controls") as answer:
                self.assertEqual(json.load(answer)["version"], 0)
        finally:
            status, _, err = server.stop()
            self.assertEqual(status, 0, err)


    def test_a_port_in_use_is_refused(self):
        server = LabServer(PROGRAM, *SIZE)
        try:
            port = server.url.rstrip("/").rsplit(":", 1)[1]
            second = subprocess.run([PROGRAM, "serve", "--port", port], capture_output=True,
                                    text=True, timeout=30)
            self.assertEqual(second.returncode, 1)
            self.assertIn("cannot serve on 127.0.0.1 port " + port, second.stderr)
        finally:
            server.stop()


if __name__ == "__main__":
    unittest.main()
