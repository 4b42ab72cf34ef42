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
