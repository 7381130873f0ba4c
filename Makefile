# FlashSaver: make demo | make test | make build
.PHONY: all setup deps build native win64 win32 test test-native test-windows demo bench fuzz clean

JOBS ?= $(shell nproc)
GEN := -G Ninja
BUILD := build

all: build

setup:
	@scripts/setup

deps: setup
	@scripts/build-deps

$(BUILD)/native/build.ninja:
	cmake -S . -B $(BUILD)/native $(GEN) -DCMAKE_BUILD_TYPE=Release

$(BUILD)/win64/build.ninja:
	cmake -S . -B $(BUILD)/win64 $(GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake

$(BUILD)/win32/build.ninja:
	cmake -S . -B $(BUILD)/win32 $(GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake

native: deps $(BUILD)/native/build.ninja
	cmake --build $(BUILD)/native -j $(JOBS)

win64: deps $(BUILD)/win64/build.ninja
	cmake --build $(BUILD)/win64 -j $(JOBS)

win32: deps $(BUILD)/win32/build.ninja
	cmake --build $(BUILD)/win32 -j $(JOBS)

build: native win64 win32

test-native: native
	ctest --test-dir $(BUILD)/native --output-on-failure -j $(JOBS)

# Every Windows test (unit tests cross-built, end-to-end runs of the saver) in one wine session.
test-windows: win64
	scripts/with-wine ctest --test-dir $(BUILD)/win64 --output-on-failure -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD)

demo: native win64
	scripts/demo

bench: native
	scripts/bench

# Fuzzes the engine's loader and renderer (clang, libFuzzer, address and undefined-behaviour
# sanitizers); not part of make test. FUZZ_SECONDS sets the run length.
fuzz: setup
	scripts/fuzz

clean:
	rm -rf $(BUILD)/native $(BUILD)/win64 $(BUILD)/win32 $(BUILD)/wine $(BUILD)/demo
