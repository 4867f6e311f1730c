# The two commands of the README: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-desktops test-asan test-tsan fuzz bench release check-format package clean

all: build

deps:
	@scripts/install-deps all

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The tray application in a graphical session; elsewhere the scan, which needs none.
run: build
	@if [ -n "$${DISPLAY}$${WAYLAND_DISPLAY}" ]; then \
		exec $(BUILD_DIR)/src/cli/vantora; \
	else \
		echo "No graphical session (DISPLAY is not set): showing \`vantora scan\` instead."; \
		exec $(BUILD_DIR)/src/cli/vantora scan; \
	fi

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The tray application on real desktops brought up headless (sway + waybar, GNOME Shell, the XFCE
# panel at the top and at the bottom, the LXQt panel, trayer): screenshots of every step and a
# table of the outcomes in $(BUILD_DIR)/tests/desktops/. Runs as root: it makes a user per session.
DESKTOPS ?=
test-desktops: build
	@scripts/install-deps desktops
	@timeout --kill-after=30 1500 python3 tests/desktops/run_matrix.py $(BUILD_DIR)/src/cli/vantora \
		$(BUILD_DIR)/tests/desktops $(DESKTOPS)

# The core (no Qt) under AddressSanitizer + UndefinedBehaviorSanitizer.
test-asan:
	@scripts/install-deps core
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORA_GUI=OFF -DVANTORA_SANITIZE=address >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The core (no Qt) under ThreadSanitizer.
test-tsan:
	@scripts/install-deps core
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORA_GUI=OFF -DVANTORA_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# The parsers under libFuzzer (clang 19, AddressSanitizer + UndefinedBehaviorSanitizer), each
# target for FUZZ_SECONDS from its checked-in seeds; any crash, sanitizer report or leak fails.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-19 \
		-DVANTORA_GUI=OFF -DVANTORA_FUZZ=ON -DVANTORA_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@status=0; ctest --test-dir build-fuzz --output-on-failure -j $(JOBS) || status=$$?; \
		cat build-fuzz/fuzz-artifacts/*/summary; exit $$status

bench: build
	@bench/run-all $(BUILD_DIR)

# What a packager builds, with every warning still an error: Release must build clean too.
release: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-release -j $(JOBS)

# The C++ in the one style of .clang-format; prints the lines that differ.
check-format:
	@scripts/install-deps format
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The Debian package, $(PACKAGE_DIR)/vantora_<version>_<arch>.deb: only what it ships is built,
# in a folder of its own, since a package build does not treat warnings as errors.
PACKAGE_DIR ?= build-package
package:
	@scripts/install-deps package
	@cmake -S . -B $(PACKAGE_DIR) -G Ninja $(CMAKE_FLAGS) -DVANTORA_PACKAGE=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(PACKAGE_DIR) -j $(JOBS) --target vantora vantora_package_files
	@cd $(PACKAGE_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz build-release $(PACKAGE_DIR)
