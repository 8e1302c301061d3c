# korvane: `make run` starts the editor, `make test` runs every check, `make package`
# builds the Debian package.
# Both install whatever is missing first (Debian packages, npm packages).

BUILD_DIR := build
, := ,
# The Debian package's own build: no tests, Debian's flags, updates left to the package manager.
PACKAGE_DIR := $(BUILD_DIR)/package
JOBS := $(shell nproc)
# ccache, when installed, keeps object files across build folders and clean checkouts.
COMPILER_LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps build run test lint native-test windows-check ui-test e2e bench format clean package package-check \
	fuzz-build fuzz-smoke fuzz

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(COMPILER_LAUNCHER) > /dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run.sh

test: build
	@scripts/lint.sh
	@$(MAKE) --no-print-directory native-test fuzz-smoke windows-check ui-test package-check e2e
	@RUNS=1 bench/startup.sh
	@node bench/editor-typing.mjs 1 5
	@node bench/workspace.mjs 1 10
	@node bench/settings-slider.mjs 1

lint: build
	@scripts/lint.sh

# The native suite with English system texts, as the invoking user; when that is
# root, a second time as nobody, whom the system's permission checks apply to.
# nobody gets a fresh home and temporary folder, and the log folder ctest writes.
UNPRIVILEGED_USER := nobody
UNPRIVILEGED_GROUP := nogroup
AS_UNPRIVILEGED = setpriv --reuid=$(UNPRIVILEGED_USER) --regid=$(UNPRIVILEGED_GROUP) --clear-groups --reset-env
native-test: build
	@cd $(BUILD_DIR) && LC_ALL=C.UTF-8 ctest --output-on-failure -j $(JOBS)
	@if [ "$$(id -u)" = 0 ]; then \
		echo "native tests again as $(UNPRIVILEGED_USER)"; \
		chmod -R a+rX $(BUILD_DIR)/tests && \
		$(AS_UNPRIVILEGED) test -x $(CURDIR)/$(BUILD_DIR)/tests/native/korvane_native_tests || \
			{ echo "$(UNPRIVILEGED_USER) cannot reach $(CURDIR)/$(BUILD_DIR): open the folders on the way"; exit 1; }; \
		scratch="$$(mktemp -d)" && chown $(UNPRIVILEGED_USER):$(UNPRIVILEGED_GROUP) "$$scratch" && \
		mkdir -p $(BUILD_DIR)/Testing && chown -R $(UNPRIVILEGED_USER):$(UNPRIVILEGED_GROUP) $(BUILD_DIR)/Testing && \
		$(AS_UNPRIVILEGED) env HOME="$$scratch" TMPDIR="$$scratch" LC_ALL=C.UTF-8 \
			ctest --test-dir $(CURDIR)/$(BUILD_DIR) --output-on-failure -j $(JOBS); \
		status=$$?; chown -R "$$(id -u):$$(id -g)" $(BUILD_DIR)/Testing; rm -rf "$$scratch"; exit $$status; \
	fi

# The fuzz targets of tests/fuzz/, built by clang-19 with AddressSanitizer and
# UndefinedBehaviorSanitizer (cmake/sanitizers.cmake) in a folder of their own beside build/,
# with the page that build/ embeds. Every report stops the target, so the run fails. The
# run-time options and suppressions: tests/sanitizers/.
ASAN_DIR := build-asan
fuzz-build: build
	@CC=clang-19 CXX=clang++-19 cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(COMPILER_LAUNCHER) \
		-DKORVANE_SANITIZE=address$(,)undefined -DKORVANE_FUZZ=ON \
		-DKORVANE_PREBUILT_PAGE=$(CURDIR)/$(BUILD_DIR)/ui_resources.c > /dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target korvane_fuzz_targets

# Each fuzz target for 20,000 runs from a fixed seed (the same commit, the same result; 120 s
# only ends a hung one), from its seed corpus in tests/fuzz/corpus/; the inputs it finds
# go to build-asan/fuzz-corpus/, a failing input to its crashes/ folder. `make fuzz` runs each
# for FUZZ_SECONDS (10 minutes unless given) and keeps what they found in fuzz-corpus/, out of
# the repository.
FUZZ_SMOKE_SECONDS := 120
FUZZ_SMOKE_RUNS := 20000
FUZZ_SECONDS ?= 600
fuzz-smoke: fuzz-build
	@FUZZ_RUNS=$(FUZZ_SMOKE_RUNS) tests/fuzz/run.sh $(ASAN_DIR) $(ASAN_DIR)/fuzz-corpus $(FUZZ_SMOKE_SECONDS)
fuzz: fuzz-build
	@tests/fuzz/run.sh $(ASAN_DIR) fuzz-corpus $(FUZZ_SECONDS)

# The Windows-only pieces of the commands cannot run here; this compiles and links them.
windows-check: deps
	@scripts/check-windows-build.sh

ui-test: deps
	@cd ui && npx vitest run

# The end-to-end tests run the package's program too, extracted to a folder of its own.
e2e: build package
	@cd tests/e2e && dbus-run-session -- npx vitest run

# build/package/korvane_<version>_<arch>.deb; install it with apt install ./<that file>.
package: deps
	@packaging/build-package.sh $(PACKAGE_DIR)

# The package's files, version, desktop entry and AppStream metadata, and lintian.
package-check: package
	@packaging/check-package.sh $(PACKAGE_DIR)

# Benchmarks print figures; they never pass or fail on a timing. INSTALL_PEERS=1 installs the
# editors the side-by-side run compares with first; without them korvane is measured alone.
bench: build
	@bench/startup.sh
	@node bench/editor-typing.mjs
	@node bench/workspace.mjs
	@node bench/settings-slider.mjs
	@if [ "$(INSTALL_PEERS)" = 1 ]; then bench/install-peers.sh; fi
	@node bench/memory-flat.mjs
	@node bench/peers.mjs
	@bench/startup-frames.sh

format: deps
	@git ls-files -co --exclude-standard 'src/*.cpp' 'src/*.hpp' 'tests/native/*.cpp' 'tests/native/*.hpp' 'tests/fuzz/*.cpp' 'tests/fuzz/*.hpp' \
		'cmake/*.cpp' 'tests/e2e/support/*.c' 'bench/*.c' | xargs clang-format -i
	@cd ui && npx prettier --write --log-level warn . && ../ui/node_modules/.bin/prettier --write --log-level warn ../tests/e2e ../bench

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) ui/dist
