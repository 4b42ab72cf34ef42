# Convenience front end: installs what is missing, configures, builds, runs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test check bench video measure-soundtrack clean

all: build

deps:
	@./scripts/deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/brimlight

# The sanitizer run (see test-asan below) is part of every test run.
# The end-to-end tests drive real windows under Xvfb with timeouts: they run
# after the rest, side by side only with each other.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e_'
	cd $(BUILD) && ctest --output-on-failure -j 4 -R '^e2e_'
	./scripts/test-asan $(ASAN_BUILD) $(JOBS)

# The quick loop: the unit suites and the short end-to-end tests, without the
# whole-show soak and without the sanitizer build.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e_'
	cd $(BUILD) && ctest --output-on-failure -j 4 -R '^e2e_' -E '^e2e_soak$$'

bench: build
	./$(BUILD)/brimlight-bench

video: build
	./$(BUILD)/brimlight-tool render @main --size 1280x720 --aspect 16:9 --fps 60 -o $(BUILD)/quarvel08.mp4

# Loudness, true peak, section levels and pictures of the built soundtrack.
measure-soundtrack: build
	./scripts/measure-soundtrack $(BUILD)/show/soundtrack.mp3 $(BUILD)/measure

clean:
	rm -rf $(BUILD)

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
