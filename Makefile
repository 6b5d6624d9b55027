# The two set-up commands: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: all release deps play test bench debug clean format validate fuzz

all: release

deps:
	@scripts/install-deps

release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

# Plays the game: in a window when there is a display, otherwise the headless autopilot.
play: release
	@scripts/play

test: deps
	@cmake --preset test >/dev/null
	@cmake --build --preset test -j $(JOBS)
	@ctest --preset test -j $(JOBS)

bench: release
	@scripts/bench

validate: release
	@build/release/bin/sortie validate

# libFuzzer targets (clang), FUZZ_SECONDS each (default 60); not part of `make test`.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

format:
	@find engine kit game sdk apps tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
