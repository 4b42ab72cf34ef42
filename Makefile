# Convenience front end: installs what is missing, configures, builds, runs.
BUILD ?= build
JOBS ?= $(shell nproc)

# make references: runs the unit suites with BRIMLIGHT_UPDATE_REFERENCES set,
# so that every reference picture and checksum of tests/reference is written
# again from what the build draws now, and lists those that moved (after a
# change meant to move them; say so in its commit).
.PHONY: all deps configure build run show test check references bench video measure-soundtrack measure-show clean windows web release release-check

all: build

deps:
	@./scripts/deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the show needs: the player and the content it embeds.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target brimlight
	./$(BUILD)/brimlight

# After an edit to the show: the images, the player and the tool that embed
# them (brimlight-tool ... @main then shows the new show).
show: configure
	cmake --build $(BUILD) -j $(JOBS) --target brimlight brimlight-tool

# The sanitizer run (see test-asan below) is part of every test run.
# The end-to-end tests drive real windows under Xvfb with timeouts: they run
# after the rest, side by side only with each other.
test: build windows web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e_'
	cd $(BUILD) && ctest --output-on-failure -j 4 -R '^e2e_'
	./scripts/test-asan $(ASAN_BUILD) $(JOBS)

# The quick loop: the unit suites and the short end-to-end tests, without the
# whole-show soak, the Windows build under Wine, the browser build in
# Chromium and the sanitizer build.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e_'
	cd $(BUILD) && ctest --output-on-failure -j 4 -R '^e2e_' -E '^e2e_(soak|wine_.*|web_.*)$$'

references: build
	cd $(BUILD) && BRIMLIGHT_UPDATE_REFERENCES=1 ctest -j $(JOBS) -E '^e2e_' | tail -n 8 || true
	@git status --short tests/reference

# Several minutes: BM_MainShowFrames alone plays the whole show at three
# window sizes (over three minutes); bench/README.md says what it measures.
bench: build
	./$(BUILD)/brimlight-bench

video: build
	./$(BUILD)/brimlight-tool render @main --size 1280x720 --aspect 16:9 --fps 60 -o $(BUILD)/quarvel08.mp4

# The picture against the music: beat folds, cuts, the band, text, change.
measure-show: build
	./scripts/measure-show --tool $(BUILD)/brimlight-tool $(BUILD)/measure-show

# Loudness, true peak, section levels and pictures of the built soundtrack.
measure-soundtrack: build
	./scripts/measure-soundtrack $(BUILD)/show/soundtrack.mp3 $(BUILD)/measure

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WEB_BUILD) dist

# make windows: the player for 64-bit Windows (and the texture dump its tests
# use), cross-compiled with mingw-w64 in $(WINDOWS_BUILD), embedding the
# content the host build made.
WINDOWS_BUILD ?= build-windows

$(WINDOWS_BUILD)/build.ninja: | deps build
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DBRIM_SHOW_OUT=$(abspath $(BUILD))/show

windows: build $(WINDOWS_BUILD)/build.ninja
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# make web: the player for browsers (WebAssembly on WebGL 2), built with
# Debian's emscripten in $(WEB_BUILD), embedding the content the host build
# made: $(WEB_BUILD)/index.html, brimlight.js and brimlight.wasm.
WEB_BUILD ?= build-web
# Debian's emscripten finds the node modules its optimiser needs here.
export NODE_PATH ?= /usr/share/nodejs

$(WEB_BUILD)/build.ninja: | deps build
	emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DBRIM_SHOW_OUT=$(abspath $(BUILD))/show

web: build $(WEB_BUILD)/build.ninja
	cmake --build $(WEB_BUILD) -j $(JOBS)

# make release: the party archives in dist/.
release: build windows web
	./scripts/release $(BUILD) $(WINDOWS_BUILD) dist $(WEB_BUILD)

# make release-check: the Linux archive's player on a minimal Debian 12 with
# only its runtime packages (a debootstrap chroot; root and the Debian mirror).
release-check: release
	./scripts/release-check $(BUILD) dist

# Checked builds. make fuzz: libFuzzer on the checked Project load for
# FUZZ_SECONDS in FUZZ_JOBS processes (fork mode), seeded with our own Project
# images (made by the build) and the regression inputs; inputs that crash,
# take over 60 s or allocate over 512 MB at once land in
# $(FUZZ_BUILD)/fuzz-crashes (fuzz/run.sh has the details).
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 3
ASAN_BUILD ?= $(BUILD)-asan

.PHONY: fuzz test-asan

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DBRIM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-project
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# make test-asan: the whole suite and an offscreen render of the whole main
# show at 10 frames per second, built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Leak checking is off: a Project load keeps
# its allocations until the process ends by design.
test-asan: deps
	./scripts/test-asan $(ASAN_BUILD) $(JOBS)
