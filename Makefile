# Ruckon '97: the two commands. `make play` sets up, builds, stages build/ruckon/ and starts the
# game there; `make test` sets up, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# WERROR=ON makes every compiler warning an error (CI builds that way).
WERROR ?= OFF
# The builds below print what they compile and the errors, without the sub-makes' "Entering
# directory" lines and CMake's "Built target" ones.
MAKEFLAGS += --no-print-directory
LEAN = -DCMAKE_TARGET_MESSAGES=OFF -DRUCKON_WERROR=$(WERROR)

.PHONY: all setup configure build game play test sanitize clang bench clean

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

bench: build
	@sh bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-clang
