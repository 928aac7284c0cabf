# Thin wrapper over the CMake presets. `make play` and `make test` set up a fresh
# Debian 12 machine themselves.
.PHONY: all deps deps-play configure build play web serve cross test test-fast bench fuzz soak format clean install \
        uninstall deb

# Where `make install` puts the game; DESTDIR (for staging) goes in front of it.
PREFIX ?= /usr/local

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

# The static folder build/web/: the page, the game as WebAssembly, the icon and the manifest.
# The icon is drawn by the game's own image code, so it comes from the native build.
web: build
	@command -v emcc >/dev/null || { echo "make web: emscripten (emcc) is not installed; run make deps"; exit 1; }
	cmake --preset web
	cmake --build --preset web
	./build/quorevan-icons icon 64 build/web/icon.png
	./build/quorevan-icons icon 192 build/web/icon-192.png
	./build/quorevan-icons icon 512 build/web/icon-512.png
	./build/quorevan-icons maskable 192 build/web/icon-maskable-192.png
	./build/quorevan-icons maskable 512 build/web/icon-maskable-512.png

# Serves build/web/ on this machine only, as a static host would (gzip, the right types); any
# static server will do as well.
WEB_PORT ?= 8080
serve: web
	python3 tools/serve-web.py --port $(WEB_PORT) build/web

# The runner alone for 32-bit x86 and 64-bit Arm (build-cross-i386/, build-cross-aarch64/), for
# each machine whose cross compiler is installed. The tests build their own.
cross:
	@for m in i386:i686-linux-gnu-g++ aarch64:aarch64-linux-gnu-g++; do \
	  machine=$${m%%:*}; compiler=$${m#*:}; \
	  if command -v $$compiler >/dev/null; then \
	    cmake --preset cross-$$machine && cmake --build --preset cross-$$machine || exit 1; \
	  else \
	    echo "make cross: skipping $$machine: $$compiler is not installed (make deps installs it)"; \
	  fi; \
	done

# Every test, then the whole suite again under AddressSanitizer and UBSan.
test: build
	ctest --preset default
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Only the plain build's tests, for a quick round while working.
test-fast: build
	ctest --preset default

# Both builds (g++ in build/, clang++ in build-clang/): quorevan-bench and the runner as a whole
# process on a long session, each against its build's lower bound, on one core.
# BENCH_FLAGS="--cpu 5 --rounds 5" picks the core and the rounds.
bench: build
	python3 bench/run.py $(BENCH_FLAGS)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	bash fuzz/run.sh 60

soak: build
	QUOREVAN_SOAK=1 ctest --preset default -R Soak --timeout 0

# The programs, menu entry, icons, metadata, manual pages and documents under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Takes away exactly what the last `make install` put in, and the folders it made.
uninstall:
	cmake --build --preset default --target uninstall

# A Debian package of the two programs, built with Debian's own tools into build/.
deb: deps
	bash tools/make-deb.sh build

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build build-clang build-sanitize build-fuzz build-web build-cross-i386 build-cross-aarch64
