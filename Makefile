# Thin wrapper over the CMake presets. `make play` and `make test` set up a fresh
# Debian 12 machine themselves.
.PHONY: all deps configure build play web serve test test-fast bench fuzz soak format clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default

play: build
	./build/quorevan

# The static folder build/web/: the page, the game as WebAssembly, the icon and the manifest.
# The icon is drawn by the game's own image code, so it comes from the native build.
web: build
	@command -v emcc >/dev/null || { echo "make web: emscripten (emcc) is not installed; run make deps"; exit 1; }
	cmake --preset web
	cmake --build --preset web
	./build/quorevan-icon 1 build/web/icon.png
	./build/quorevan-icon 3 build/web/icon-192.png

# Serves build/web/ on this machine only; any plain static server will do as well.
WEB_PORT ?= 8080
serve: web
	@echo "QUOREVAN at http://127.0.0.1:$(WEB_PORT)/"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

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
	rm -rf build build-clang build-sanitize build-fuzz build-web
