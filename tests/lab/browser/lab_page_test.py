"""The shadow lab's page in headless Chromium, driven as a person drives it, against the
rollouts' rule table and the render command. Run with Debian's python3:

  AREASHADOWS_PROGRAM=build/bin/areashadows RULE_STATES=build/bin/rule_states \
    /usr/bin/python3 tests/lab/browser/lab_page_test.py
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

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


class LabToolTest(unittest.TestCase):
    """What a lighting artist works with: history, A/B, presets, the command line, the view."""

    def setUp(self):
        self.downloads = tempfile.TemporaryDirectory()
        self.servers = []
        self.drivers = []

    def tearDown(self):
        for driver in self.drivers:
            driver.quit()
        for server in self.servers:
            status, _, err = server.stop()
            self.assertEqual(status, 0, err)
        self.downloads.cleanup()

    def open(self, *args, wait=True):
        """A server of args and a page on it; with wait, once its first full image shows."""
        if not self.servers or args:
            self.servers.append(LabServer(PROGRAM, *args))
        self.drivers.append(chromium(self.downloads.name))
        if wait:
            return LabPage(self.drivers[-1], self.servers[-1].url)
        self.drivers[-1].get(self.servers[-1].url)
        return self.drivers[-1]

    def value(self, page, name):
        return page.element("p-" + name).get_attribute("value")

    def click(self, page, element_id):
        page.element(element_id).click()
        page.settle()

    def test_cancel_stops_the_render_within_half_a_second(self):
        driver = self.open("--width", "640", "--height", "360", "--threads", "2", "--set",
                           "pass1=10", "--set", "pass2=10", "--set", "aa_threshold=0,0,0",
                           "--set", "shadow_Mode=4", wait=False)
        wait = WebDriverWait(driver, 60, poll_frequency=0.05)
        # The coarse picture shows first, then the progress of the preview grows.
        wait.until(lambda d: d.execute_script(
            "return document.getElementById('render').dataset.size === 'coarse'"))
        wait.until(lambda d: d.execute_script(
            "return document.getElementById('progress').value > 0"))
        self.assertTrue(driver.find_element("id", "cancel").is_enabled())
        driver.find_element("id", "cancel").click()
        milliseconds = wait.until(lambda d: d.execute_script("return window.cancelMilliseconds"))
        print(f"figure: Cancel stopped the render in {milliseconds:.0f} ms", file=sys.stderr)
        self.assertLess(milliseconds, 500)
        self.assertIn("Cancelled", driver.find_element("id", "figures").text)
        self.assertFalse(driver.find_element("id", "cancel").is_enabled())
        self.assertEqual(driver.find_element("id", "render").get_attribute("data-size"), "coarse")
        progress = driver.execute_async_script(
            "fetch('/progress').then(r => r.json()).then(arguments[0]);")
        self.assertIsNone(progress["render"], "no render runs once cancelled")

    def test_undo_redo_and_reset_come_back_to_the_same_pictures(self):
        page = self.open(*SIZE)
        first = page.image_png()
        page.change("pass1", "6")
        page.settle()
        second = page.image_png()
        page.change("blur", "2.5")
        page.settle()
        steps = [("undo", "6", "1", second), ("undo", "2", "1", first),
                 ("redo", "6", "1", second), ("redo", "6", "2.5", None),
                 ("reset", "2", "1", first), ("undo", "6", "2.5", None)]
        for button, pass1, blur, picture in steps:
            with self.subTest(button=button, pass1=pass1, blur=blur):
                self.click(page, button)
                self.assertEqual((self.value(page, "pass1"), self.value(page, "blur")),
                                 (pass1, blur))
                if picture is not None:
                    self.assertEqual(page.image_png(), picture)
        self.assertTrue(page.element("redo").is_enabled())
        page.change("pass1", "3")
        page.settle()
        self.assertFalse(page.element("redo").is_enabled(), "a new change ends what was undone")

    def test_a_b_flips_and_wipes_between_a_and_the_current_picture(self):
        page = self.open(*SIZE)
        kept = page.image_png()
        page.element("keep-a").click()
        page.change("pass1", "6")
        page.settle()
        a_image = page.element("a-image")
        self.assertFalse(a_image.is_displayed(), "the current picture alone until A is asked")
        self.assertNotEqual(page.image_png(), kept)

        page.element("flip").click()
        self.assertTrue(a_image.is_displayed())
        self.assertEqual(a_image.rect, page.element("render").rect, "A covers the picture")
        self.assertEqual(page.image_png("a-image"), kept)
        page.element("flip").click()
        self.assertFalse(a_image.is_displayed())

        page.driver.execute_script(
            "const wipe = document.getElementById('wipe'); wipe.value = '30';"
            "wipe.dispatchEvent(new Event('input'));")
        self.assertTrue(a_image.is_displayed())
        self.assertEqual(a_image.value_of_css_property("clip-path"), "inset(0px 70% 0px 0px)")

        self.click(page, "restore-a")
        self.assertEqual(self.value(page, "pass1"), "2")
        self.assertEqual(page.image_png(), kept)

    def test_the_swatch_and_the_numbers_show_one_colour(self):
        page = self.open(*SIZE)
        swatch = page.element("c-aa_threshold")
        self.assertEqual(swatch.get_attribute("value"), "#1a1a1a", "0.1 of 255 is 26")
        page.change("aa_threshold", "0.3,0.2,1.5")
        page.settle()
        self.assertEqual(swatch.get_attribute("value"), "#4d33ff")
        page.driver.execute_script(
            "const swatch = document.getElementById('c-aa_threshold'); swatch.value = '#336699';"
            "swatch.dispatchEvent(new Event('change'));")
        page.settle()
        self.assertEqual(self.value(page, "aa_threshold"), "0.2,0.4,0.6")
        self.assertIn("--set 0.aa_threshold=0.2,0.4,0.6", page.element("command").get_attribute("value"))

    def test_the_command_line_renders_the_pictures_pixels(self):
        with open(OBJ_SCENE) as file:
            scene = json.load(file)
        scene["lights"][0]["name"] = "key"
        scene["lights"].append({"type": "point", "position": [30, 10, 60], "target": [0, 0, 0]})
        folder = self.downloads.name
        shutil.copy(os.path.join(os.path.dirname(OBJ_SCENE), "tetrahedron.obj"), folder)
        path = os.path.join(folder, "two lights.json")
        with open(path, "w") as file:
            json.dump(scene, file)
        page = self.open(path, *SIZE, "--set", "key.pass1=4")
        lights = Select(page.element("light"))
        self.assertEqual([o.text for o in lights.options], ["key", "Light 2 (point)"])
        page.change("blur", "0.3")
        lights.select_by_index(1)
        page.change("shadow_width", "4.25")
        page.change("aa_threshold", "0.05,0.1,0.2")
        page.settle()
        page.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.servers[-1].url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        page.element("copy").click()
        command = page.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0]);")
        self.assertEqual(command, page.element("command").get_attribute("value"))
        self.assertEqual(shlex.split(command)[:3], ["areashadows", "render", path])
        self.assertIn("--set key.pass1=4 --set key.blur=0.3 --set 1.shadow_width=4.25", command)
        out = os.path.join(folder, "command.png")
        subprocess.run([PROGRAM, *shlex.split(command)[1:], "--out", out], check=True,
                       capture_output=True)
        with open(out, "rb") as file:
            self.assertEqual(png_pixels(page.image_png()), png_pixels(file.read()))

    def test_a_saved_preset_loads_back_as_one_step(self):
        page = self.open(*SIZE)
        page.change("pass1", "7")
        page.change("blur", "0.5")
        page.settle()
        self.click(page, "save-preset")
        saved = wait_for_file(self.downloads.name, "preset.txt")
        with open(saved) as file:
            lines = file.read().splitlines()
        self.assertTrue(lines[0].startswith("#"))
        self.assertIn("pass1=7", lines)
        self.assertIn("aa_threshold=0.1,0.1,0.1", lines)
        self.click(page, "reset")
        picture = page.image_png()

        file_input = page.element("preset-file")
        page.driver.execute_script("arguments[0].hidden = false;", file_input)
        bad = os.path.join(self.downloads.name, "bad.txt")
        with open(bad, "w") as file:
            file.write("pass1=3\nnonsense\n")
        file_input.send_keys(bad)
        WebDriverWait(page.driver, 10).until(
            lambda _: "line 2" in page.element("message").text)
        self.assertEqual(self.value(page, "pass1"), "2", "a file with a bad line loads nothing")

        file_input.send_keys(saved)
        page.settle()
        self.assertEqual((self.value(page, "pass1"), self.value(page, "blur")), ("7", "0.5"))
        self.click(page, "undo")
        self.assertEqual((self.value(page, "pass1"), self.value(page, "blur")), ("2", "1"))
        self.assertEqual(page.image_png(), picture)

        # A value that --set refuses shows its reason after the lines that follow it are set.
        mixed = os.path.join(self.downloads.name, "mixed.txt")
        with open(mixed, "w") as file:
            file.write("pass1=99\nblur=0.25\n")
        file_input.send_keys(mixed)
        page.settle()
        self.assertEqual((self.value(page, "pass1"), self.value(page, "blur")), ("2", "0.25"))
        self.assertIn("outside the range", page.element("e-pass1").text)
        self.assertIn("bad", page.element("p-pass1").get_attribute("class"))

    def test_rollouts_close_and_the_picture_zooms(self):
        page = self.open(*SIZE)
        legends = page.driver.find_elements("css selector", "#rollouts legend")
        self.assertEqual([legend.text for legend in legends], ["Area Shadows", "Optimizations"])
        legends[0].click()
        self.assertFalse(page.element("p-pass1").is_displayed())
        self.assertTrue(page.element("p-aa_threshold").is_displayed())
        legends[0].click()
        self.assertTrue(page.element("p-pass1").is_displayed())

        frame_width = page.element("frame").size["width"]
        self.assertEqual(page.element("render").size["width"], frame_width)
        page.element("zoom-1").click()
        ratio = page.driver.execute_script("return window.devicePixelRatio")
        self.assertEqual(page.element("render").size["width"] * ratio, 320)
        page.element("zoom-fit").click()
        self.assertEqual(page.element("render").size["width"], frame_width)

    def test_a_change_in_one_tab_shows_in_another(self):
        first = self.open(*SIZE)
        second = self.open()
        first.change("pass1", "9")
        first.settle()
        WebDriverWait(second.driver, 30).until(
            lambda _: self.value(second, "pass1") == "9")
        second.wait_for_image()
        self.assertEqual(second.version(), first.version())
        self.assertEqual(second.image_png(), first.image_png())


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
