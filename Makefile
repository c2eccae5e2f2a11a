# Entry points for users and CI. Each target installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
WINDOWS_BUILD_DIR ?= build-windows

.PHONY: deps configure build test bench fuzz clean

deps:
	scripts/install-deps

# Everything, tests and benchmarks too; each configuration says so, as the build folder may have
# been configured by `make render` before.
configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=ON \
	  -DAREASHADOWS_BENCHMARKS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The Linux tests write the shadow answers that the Windows tests, run under Wine on a virtual
# display, compare with the Windows module's.
test: build windows-configure
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	xvfb-run -a ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bin/update_bench

# The parsers' fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer, FUZZ_SECONDS
# each, side by side; a finding fails with the input in $(FUZZ_BUILD_DIR)/findings.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	scripts/install-deps clang libclang-rt-dev
	scripts/fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# The program alone: the packages its build needs, and the program, its modules, libraries,
# manual page and completion, without tests or benchmarks.
.PHONY: program render install package contact-sheet patterns-picture lab-screenshot tuning-picture
program:
	scripts/install-deps --program
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=OFF \
	  -DAREASHADOWS_BENCHMARKS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds the program, renders the embedded default scene to areashadows.png and says what it did.
render: program
	$(BUILD_DIR)/bin/areashadows render --out areashadows.png

# What `make program` (or any build) built, under PREFIX (and DESTDIR, when set); nothing is
# built here, so that `sudo make install` writes only the installed files.
PREFIX ?= /usr/local
install:
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian packages areashadows and areashadows-dev, in $(BUILD_DIR)/packages.
package: program
	scripts/install-deps --program dpkg-dev
	cd $(BUILD_DIR) && cpack -G DEB

# The five shadow modes of the default scene, three to a row, as the README shows them.
contact-sheet: build
	mkdir -p docs
	$(BUILD_DIR)/bin/areashadows render --contact-sheet docs/modes.png --width 480 --height 270

# The sample sets of the five modes at their defaults, drawn by patterns --svg, as one picture.
patterns-picture: build
	scripts/install-deps chromium imagemagick
	scripts/patterns-picture $(BUILD_DIR) docs/patterns.png

# The tuning note's strips of the default scene's penumbrae.
tuning-picture: build
	scripts/install-deps imagemagick fonts-dejavu-core
	scripts/tuning-picture $(BUILD_DIR) docs/tuning.png

# The shadow lab's page in headless Chromium, photographed to docs/lab.png.
lab-screenshot: build
	scripts/lab-screenshot $(BUILD_DIR) docs/lab.png

# The Windows side, cross-built with mingw-w64 (tests/windows); `make windows` builds the module,
# $(WINDOWS_BUILD_DIR)/bin/VantorAreaShadow.dlo.
.PHONY: windows-configure windows screenshot
windows-configure: deps
	cmake -S tests/windows -B $(WINDOWS_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DAREASHADOWS_LINUX_BUILD=$(abspath $(BUILD_DIR))

windows: windows-configure
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target VantorAreaShadow

# The two rollouts of the Windows module under Wine, photographed to docs/rollouts.png.
screenshot: windows-configure
	scripts/install-deps imagemagick x11-utils
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target rollout_viewer wineprefix
	scripts/screenshot $(WINDOWS_BUILD_DIR) docs/rollouts.png

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(FUZZ_BUILD_DIR)
