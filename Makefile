# Convenience front end: installs what is missing, configures, builds, runs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench video clean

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/brimlight-bench

video: build
	./$(BUILD)/brimlight-tool render @main --size 1280x720 --aspect 16:9 --fps 60 -o $(BUILD)/quarvel08.mp4

clean:
	rm -rf $(BUILD)

# Checked builds. make fuzz: libFuzzer on the checked Project load for
# FUZZ_SECONDS, seeded with our own Project images (made by the build) and
# the regression inputs; new crash inputs land in $(FUZZ_BUILD)/fuzz-crashes.
# A load keeps what it allocates for the life of the process, so the fuzzer
# runs in fork mode: FUZZ_JOBS short-lived child processes. One allocation
# above 512 MB, or one input taking over 60 s (the whole main show takes
# about 15 s in this build), counts as a failure.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 3
ASAN_BUILD ?= $(BUILD)-asan

.PHONY: fuzz test-asan

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DBRIM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-project
	mkdir -p $(FUZZ_BUILD)/fuzz-work $(FUZZ_BUILD)/fuzz-crashes
	ASAN_OPTIONS=detect_leaks=0 $(FUZZ_BUILD)/fuzz/fuzz-project -fork=$(FUZZ_JOBS) \
	  -ignore_crashes=0 -ignore_ooms=0 -ignore_timeouts=0 -max_total_time=$(FUZZ_SECONDS) \
	  -timeout=60 -malloc_limit_mb=512 -rss_limit_mb=3072 \
	  -artifact_prefix=$(FUZZ_BUILD)/fuzz-crashes/ \
	  $(FUZZ_BUILD)/fuzz-work $(FUZZ_BUILD)/fuzz-corpus tests/fuzz_regressions

# make test-asan: the whole suite and an offscreen render of the whole main
# show at 10 frames per second, built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Leak checking is off: a Project load keeps
# its allocations until the process ends by design.
test-asan: deps
	./scripts/test-asan $(ASAN_BUILD) $(JOBS)
