# Thin wrapper over CMake: `make run` for the tool's main job, `make test` for every test.
JOBS ?= $(shell nproc)
# CI sets ON, so that any compiler warning fails the build.
WARNINGS_AS_ERRORS ?= OFF
RELEASE_DIR := build/release
TEST_DIR := build/test
BINARY := $(RELEASE_DIR)/circuit-runner/quarnel-circuit-runner

.PHONY: run test build build-test bench clean

run: build
	scripts/install-deps --test
	scripts/run-demo

build:
	scripts/install-deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_STATIC=ON \
	  -DQUARNEL_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test:
	scripts/install-deps --test
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON \
	  -DQUARNEL_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS)
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench:
	scripts/install-deps --test
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCHMARKS=ON -DQUARNEL_STATIC=ON
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
