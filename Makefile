# Building and everyday commands. `make` (`make all`) only builds, and `make install` only
# installs what is built: neither installs a Debian package. The targets that do say so: `make
# deps`, `make test-deps` and `make package-deps` install the packages missing (as root, or
# through sudo, without their recommendations), and the README's two lines, `make run` and
# `make test`, do it first, so they work on a fresh Debian machine. On a machine without make,
# `tools/make` installs it first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX   ?= clang++
FUZZ_SECONDS ?= 10
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts the program: PREFIX, or GNU's lowercase prefix.
prefix     ?= /usr/local
PREFIX     ?= $(prefix)

# The Debian packages each step needs; tools/install-packages installs those missing.
BUILD_PACKAGES   = cmake g++ make pkg-config libncurses-dev libcups2-dev libmd4c-dev \
                   libmd4c-html0-dev
TEST_PACKAGES    = libgtest-dev libvterm-dev tmux groff-base man-db mandoc bash-completion \
                   cups cups-client \
                   ncurses-term kitty-terminfo locales \
                   clang libclang-rt-14-dev clang-tidy clang-format cppcheck shellcheck git \
                   nlohmann-json3-dev jq cmark python3-fusepy
# A package build's tools and the package's Build-Depends, which debian/control holds.
PACKAGE_PACKAGES = build-essential dpkg-dev debhelper file git $(shell tools/debian-depends)
LINT_PACKAGES    = lintian
# The package test builds it again in a fresh Debian root, as the build daemons do.
BUILDD_PACKAGES  = mmdebstrap
CROSS_PACKAGES   = g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-powerpc64le-linux-gnu \
                   g++-i686-linux-gnu qemu-user-static ninja-build dpkg-dev clang

# The Debian package test builds the packages, installs one into /usr and removes it again: it
# runs only when asked, `make test SCRIBO_PACKAGE_TEST=1` (as root or through sudo).
ifeq ($(SCRIBO_PACKAGE_TEST),1)
TEST_PACKAGES += $(PACKAGE_PACKAGES) $(LINT_PACKAGES) $(BUILDD_PACKAGES)
CTEST_SELECT   =
CTEST_LATER    = ^web$$
export SCRIBO_PACKAGE_TEST JOBS
else
CTEST_SELECT   = -LE package
CTEST_LATER    = ^(web|package)$$
endif

# The project's own builds treat every warning as an error; the option is off by default, and
# so in the Debian package's build.
CONFIGURE = cmake -S . -B $(BUILD) -DSCRIBO_WERROR=ON
CTEST     = ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps test-deps package-deps program configure build run test check unit asan e2e \
        fuzz lint bench clean install install-strip uninstall package screenshots cross-test

# Prerequisites are made one after another, in the order written: packages before the build.
.NOTPARALLEL:

# What is configured in $(BUILD), or the program alone where nothing is configured yet.
all:
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE) -DSCRIBO_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/install-packages $(BUILD_PACKAGES)

# `make test` and `make e2e` need the page's packages too, installed later: where nothing can be
# installed (no root, no sudo), they are named with these, all missing packages in one list.
LATER_PACKAGES = $(if $(filter test check e2e,$(MAKECMDGOALS)),$(WEB_PACKAGES) $(NPM_PACKAGE))
test-deps:
	@tools/install-packages $(BUILD_PACKAGES) $(TEST_PACKAGES) -- $(LATER_PACKAGES)

package-deps:
	@tools/install-packages $(BUILD_PACKAGES) $(PACKAGE_PACKAGES)

# The program alone, built quietly: standard output carries nothing but the program's screens.
program:
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE) -DSCRIBO_TESTS=OFF >/dev/null
	@echo "building $(BUILD)/scribometrix" >&2
	@cmake --build $(BUILD) -j $(JOBS) --target scribometrix >/dev/null

run: deps program
	@$(BUILD)/scribometrix

# Configured with the tests on every call, so that a library or tool installed since is found;
# a library the tests need that is still missing stops the configuration, naming it.
configure:
	$(CONFIGURE) -DSCRIBO_TESTS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

unit: test-deps build
	cd $(BUILD) && $(CTEST) -L unit

e2e: test-deps web build
	cd $(BUILD) && $(CTEST) -L e2e $(CTEST_SELECT)

asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSCRIBO_SANITIZE=ON -DSCRIBO_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target scribo_unit_tests
	cd $(ASAN_BUILD) && $(CTEST) -L unit

# Every test once, with no fixed-time work: each fuzz target replays its corpus (timed fuzzing
# is `make fuzz`), and clang-tidy looks at what changed since main (SCRIBO_LINT_ALL=1: at all).
# The unit, whole-program, sanitizer, fuzz and lint steps come first and need no browser,
# Emscripten or npm; the page is built and tested after them (`make web-test`), so a failure
# there never hides theirs. `make check` is the same, by the GNU name.
test: test-deps build
	cd $(BUILD) && $(CTEST) -LE '$(CTEST_LATER)'
	$(MAKE) --no-print-directory asan
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=0
	$(MAKE) --no-print-directory lint
	$(MAKE) --no-print-directory web-test

check: test

# Every fuzz target (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) for FUZZ_SECONDS
# each, on a copy of its seed corpus in tests/fuzz/corpus; findings are kept in
# $(FUZZ_BUILD)/fuzz-artifacts. FUZZ_SECONDS=0 replays each corpus once.
fuzz: test-deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSCRIBO_FUZZ=ON -DSCRIBO_TESTS=OFF -DSCRIBO_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Static builds for aarch64, s390x (big-endian), ppc64le (double-double long double) and i686
# (SSE2) in build-cross/<arch>/: their unit tests under qemu-user, and the headless
# whole-program tests and generated cases compared byte for byte with this build's.
cross-test: test-deps build
	@tools/install-packages $(CROSS_PACKAGES)
	JOBS=$(JOBS) tools/cross-test $(BUILD)

# The layer table, clang-format, shellcheck, clang-tidy (.clang-tidy) and cppcheck; any finding
# fails (tools/lint).
lint: test-deps configure
	tools/lint $(BUILD)

# Speed and memory figures against wc and cat (docs/performance.md); never part of `make test`.
bench: test-deps configure web
	BUILD=$(BUILD) WEB_SITE=$(CURDIR)/$(WEB_SITE) bench/run

# The optimised program with its manual page, changelog and copyright file: `make install
# PREFIX=/opt/scribometrix` (or prefix=...); `make install-strip` installs the program stripped.
# DESTDIR is honoured for staged installs, and the folders are GNUInstallDirs' (cmake
# -DCMAKE_INSTALL_MANDIR=... changes one). `make && sudo make install` leaves no file of root's
# in $(BUILD): what is still to build is built as the build's owner (tools/install-build).
# `make uninstall` removes exactly what the last install wrote ($(BUILD)/install_manifest.txt)
# and the folders it made that are left empty, given the same DESTDIR.
install:
	@tools/install-build $(BUILD) $(PREFIX)

install-strip:
	@tools/install-build $(BUILD) $(PREFIX) --strip

uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

# The Debian package, built by dpkg-buildpackage from debian/ in a copy of this tree
# ($(BUILD)/package/), with its tests; written as $(BUILD)/scribometrix_<version>_<arch>.deb.
# `make package-deps` installs what it needs.
package:
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" tools/debian-package $(BUILD)/package
	cp $(BUILD)/package/scribometrix_*.deb $(BUILD)/

# Regenerates the README's pictures in docs/images/ from the real program in a pseudo-terminal.
screenshots: test-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target scribometrix screenshots_tool
	$(BUILD)/screenshots_tool $(BUILD)/scribometrix docs/images

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-cross

# ---- The browser build (web/): the same program as WebAssembly in a static site -------------
# `make web` writes $(WEB_SITE)/ (index.html, its script, the worker and its .wasm, xterm.js),
# servable by any static server: `python3 -m http.server -d build-web`, and beside it
# scribometrix.html, the whole page in one file that runs opened from disk. Its whole-program
# test in headless Chromium and Firefox ESR is part of `make test` and `make e2e` (CTest
# web.browser).
WEB_BUILD    ?= build-wasm
WEB_SITE     ?= build-web
# Chromium's setuid sandbox: a user in a chroot cannot make the namespaces of its own sandbox.
WEB_PACKAGES  = cmake make emscripten node-acorn nodejs chromium chromium-sandbox firefox-esr \
                fonts-dejavu-core
# npm, where no npm is installed already (NodeSource's nodejs brings its own).
NPM_PACKAGE   = $(if $(shell command -v npm),,npm)
# Debian's Emscripten finds its JavaScript parser (node-acorn) there, whichever node runs it.
WEB_ENV       = NODE_PATH=/usr/share/nodejs

.PHONY: web web-deps web-test web-screenshot web-clean

web-deps:
	@tools/install-packages $(WEB_PACKAGES) $(NPM_PACKAGE)
	@$(MAKE) --no-print-directory web/node_modules/.package-lock.json

# xterm.js for the page and puppeteer-core for its test, exactly as web/package-lock.json pins.
web/node_modules/.package-lock.json: web/package-lock.json
	cd web && npm ci --no-audit --no-fund
	touch $@

web: web-deps
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -DSCRIBO_SITE_DIR=$(CURDIR)/$(WEB_SITE) \
	  -DSCRIBO_WERROR=ON
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page's test in headless Chromium and Firefox ESR (CTest label web), once the site is built;
# the build is configured again, so that it finds the browsers that web-deps installed.
web-test: web configure
	cd $(BUILD) && $(CTEST) -L '^web$$'

# The page as the test leaves it at a report, for the README.
web-screenshot: test-deps web build
	node web/test/browser_test.mjs --site $(WEB_SITE) --native $(BUILD)/scribometrix \
	  --screenshot docs/images/web.png

clean: web-clean
web-clean:
	rm -rf $(WEB_BUILD) $(WEB_SITE)
