# Thin wrapper over the CMake presets. `make play` and `make test` set up a fresh
# Debian 12 machine themselves.
.PHONY: all deps deps-play configure build play test test-fast bench fuzz soak format clean

all: build

deps:
	@bash tools/install-deps.sh test

deps-play:
	@bash tools/install-deps.sh play

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default

# Only what building and playing needs, and only the game; CMake's and Ninja's chatter is
# kept in build/play.log unless something fails.
play: deps-play
	@echo "building the game..."
	@mkdir -p build
	@{ cmake --preset play && cmake --build --preset play; } >build/play.log 2>&1 || \
	  { tail -n 30 build/play.log; echo "the build failed (all of it in build/play.log)"; exit 1; }
	./build/quorevan

# Every test, then the whole suite again under AddressSanitizer and UBSan.
test: build
	ctest --preset default
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Only the plain build's tests, for a quick round while working.
test-fast: build
	ctest --preset default

bench: build
	./build/bench/quorevan-bench

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	bash fuzz/run.sh 60

soak: build
	QUOREVAN_SOAK=1 ctest --preset default -R Soak --timeout 0

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build build-clang build-sanitize build-fuzz
