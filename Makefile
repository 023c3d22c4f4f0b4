# Ruckon '97: the two commands. `make play` sets up, builds, stages build/ruckon/ and starts the
# game there; `make test` sets up, builds and runs every test. `make install` (PREFIX, DESTDIR),
# `make uninstall` and `make deb` install the game like any other Linux game.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build play test sanitize bench installable install uninstall deb clean

all: build

setup:
	@sh tools/setup

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@sh tools/play $(BUILD)/ruckon

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: setup
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DRUCKON_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

bench: build
	@sh bench/run $(BUILD)

# Only what is installed is built for it: the game directory, the command and its files.
installable: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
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

clean:
	rm -rf $(BUILD) $(BUILD)-asan
