# Ruckon '97: the two commands. `make play` sets up, builds, stages build/ruckon/ and starts the
# game there; `make test` sets up, builds and runs every test. `make install` (PREFIX, DESTDIR),
# `make uninstall` and `make deb` install the game like any other Linux game.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# WERROR=ON makes every compiler warning an error (CI builds that way).
WERROR ?= OFF
# The builds below print what they compile and the errors, without the sub-makes' "Entering
# directory" lines and CMake's "Built target" ones.
MAKEFLAGS += --no-print-directory
LEAN = -DCMAKE_TARGET_MESSAGES=OFF -DRUCKON_WERROR=$(WERROR)

FUZZ_SECONDS ?= 60

.PHONY: all setup configure build game play test sanitize clang fuzz bench installable install \
	uninstall deb web web-serve windows windows-test clean

all: build

setup:
	@sh tools/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(LEAN) >/dev/null

# Everything: the game directory, the tests and the benchmarks.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what playing needs: the game directory's programs and data.
game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target game_dir

play: game
	@sh tools/play $(BUILD)/ruckon

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: setup
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DRUCKON_SANITIZE=ON $(LEAN) >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# The whole suite built with clang into its own folder, warnings as errors.
clang: setup
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LEAN) \
	    -DRUCKON_WERROR=ON >/dev/null
	@cmake --build $(BUILD)-clang -j $(JOBS)
	@cd $(BUILD)-clang && ctest --output-on-failure -j $(JOBS)

# Every fuzzer of fuzz/, built with clang in a tree of its own, for FUZZ_SECONDS each.
fuzz: setup
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    $(LEAN) -DBUILD_TESTING=OFF -DRUCKON_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzzers
	@sh fuzz/run $(BUILD)-fuzz $(FUZZ_SECONDS)

bench: build
	@sh bench/run $(BUILD)

# Only what is installed is built for it: the game directory, the command and its files.
installable: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installable

# DESTDIR, when given, is taken from the environment or the command line by cmake --install.
# The files it wrote, with the DESTDIR, are kept in $(BUILD)/installed_files.txt for uninstall.
install: installable
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@awk -v d="$(DESTDIR)" '{ print d $$0 }' $(BUILD)/install_manifest.txt > $(BUILD)/installed_files.txt

# Removes exactly what the last `make install` wrote, wherever it went.
uninstall:
	@DESTDIR= cmake -DMANIFEST=$(BUILD)/installed_files.txt -P packaging/uninstall.cmake

# The Debian package, in $(BUILD)/.
deb: installable
	@cd $(BUILD) && cpack -G DEB

# The page: build/web/ holds the page, its program for WebAssembly and the game's files, for any
# static web server; web-serve serves it on http://127.0.0.1:8097/ (WEB_PORT).
WEB_PORT ?= 8097
web: game
	@sh tools/setup web
	@JOBS=$(JOBS) WERROR=$(WERROR) sh host/web/build.sh $(BUILD)

web-serve: web
	@echo "Serving $(BUILD)/web on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops)"
	@/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory $(BUILD)/web $(WEB_PORT)

# Windows: the game cross-built with Debian's mingw-w64 into $(BUILD)/windows-build, its
# libraries from Debian's source packages ($(BUILD)/windows-deps, built once), and the zip a
# player unpacks, $(BUILD)/ruckon97-windows.zip.
windows: game
	@sh tools/setup windows
	@JOBS=$(JOBS) WERROR=$(WERROR) sh windows/build.sh $(BUILD)
	@sh windows/zip.sh $(BUILD)

# The tests built for Windows, run under Wine through ctest (windows/test.sh).
windows-test: game
	@sh tools/setup windows
	@JOBS=$(JOBS) WERROR=$(WERROR) sh windows/test.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-clang $(BUILD)-fuzz
