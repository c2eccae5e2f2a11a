"""The shadow lab in headless Chromium: a server of `areashadows serve` on a free loopback port
and a browser on its page, for the browser tests and the screenshot of docs/lab.md."""

import os
import re
import subprocess
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


class LabServer:
    """`areashadows serve` on a port that the system chose, until stop()."""

    def __init__(self, program, *args):
        self.process = subprocess.Popen(
            [program, "serve", "--port", "0", *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://[^/\s]+/", line)
        if not match:
            self.process.kill()
            raise RuntimeError("the server did not start: " + line + self.process.stderr.read())
        self.url = match.group(0)

    def stop(self):
        """Ends the server as Ctrl-C does; its exit status and remaining output."""
        self.process.send_signal(2)
        out, err = self.process.communicate(timeout=30)
        return self.process.returncode, out, err


def chromium(downloads=None, width=1500, height=900):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--hide-scrollbars",
                     f"--window-size={width},{height}"):
        options.add_argument(argument)
    if downloads:
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
        })
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class LabPage:
    """The page of a server in a browser, with the waits that its renders need."""

    def __init__(self, driver, url):
        self.driver = driver
        self.driver.get(url)
        self.wait_for_image()

    def element(self, element_id):
        return self.driver.find_element("id", element_id)

    def version(self):
        """The version of the settings that the page shows."""
        return self.driver.execute_script("return state.version")

    def wait_for_image(self, timeout=60):
        """Until the full image of the settings that the page shows is on display."""
        WebDriverWait(self.driver, timeout).until(lambda d: d.execute_script(
            "const image = document.getElementById('render');"
            "return state !== null && image.dataset.version === String(state.version) &&"
            " image.dataset.size === 'full' && image.complete;"))

    def change(self, name, value):
        """Types value into the parameter's control and leaves it, as a person does."""
        self.driver.execute_script(
            "const input = document.getElementById('p-' + arguments[0]);"
            "if (input.type === 'checkbox') input.checked = arguments[1] !== '0';"
            "else input.value = arguments[1];"
            "input.dispatchEvent(new Event('change'));", name, value)

    def settle(self):
        """Until every change sent has been answered and its image is on display."""
        self.driver.execute_script(
            "window.settled = false; changes.then(() => { window.settled = true; });")
        WebDriverWait(self.driver, 60).until(
            lambda d: d.execute_script("return window.settled"))
        self.wait_for_image()

    def image_png(self, element_id="render"):
        """The PNG bytes of the image on display, or of another image of the page."""
        data = self.driver.execute_async_script(
            "const done = arguments[1];"
            "fetch(document.getElementById(arguments[0]).src).then(r => r.arrayBuffer())"
            ".then(b => done(Array.from(new Uint8Array(b))));", element_id)
        return bytes(data)


def png_pixels(png):
    """The RGB bytes of a PNG, decoded by ImageMagick."""
    with tempfile.NamedTemporaryFile(suffix=".png") as file:
        file.write(png)
        file.flush()
        return subprocess.run(["convert", file.name, "-depth", "8", "rgb:-"],
                              check=True, capture_output=True).stdout


def wait_for_file(folder, name, timeout=30):
    path = os.path.join(folder, name)
    WebDriverWait(None, timeout, poll_frequency=0.1).until(
        lambda _: os.path.exists(path) and not os.path.exists(path + ".crdownload"))
    return path
