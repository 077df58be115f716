# Set-up and everyday commands. `make run` and `make test` work on a fresh Debian machine:
# run as root, they first install whatever build and test packages are missing.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local

BUILD_PACKAGES = cmake g++ make pkg-config libgtest-dev libncurses-dev
TEST_PACKAGES  = libvterm-dev tmux groff-base man-db mandoc cups cups-client

.PHONY: all deps test-deps build run test unit asan e2e bench clean install package screenshots

all: build

deps:
	@tools/install-packages $(BUILD_PACKAGES)

test-deps:
	@tools/install-packages $(BUILD_PACKAGES) $(TEST_PACKAGES)

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/scribometrix

unit: build
	cd $(BUILD) && ctest -L unit --output-on-failure -j $(JOBS)

e2e: build
	cd $(BUILD) && ctest -L e2e --output-on-failure -j $(JOBS)

asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSCRIBO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target scribo_unit_tests
	cd $(ASAN_BUILD) && ctest -L unit --output-on-failure -j $(JOBS)

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan

bench: build
	bench/run

# `make install PREFIX=/opt/scribometrix`; DESTDIR is honoured for staged installs.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, written as $(BUILD)/scribometrix_*.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# Regenerates the README's pictures in docs/images/ from the real program in a pseudo-terminal.
screenshots: test-deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target scribometrix screenshots_tool
	$(BUILD)/screenshots_tool $(BUILD)/scribometrix docs/images

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
