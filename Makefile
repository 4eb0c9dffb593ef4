# The three commands a newcomer needs: make run, make test, make bench.
BUILD_DIR ?= build
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: all bootstrap ui build run test bench clean

all: build

bootstrap:
	@scripts/bootstrap

ui: bootstrap
	cd ui && npm run --silent build

build: ui
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) >/dev/null
	cmake --build $(BUILD_DIR)

run: build
	@scripts/run

test: build
	@scripts/test

bench: build
	@scripts/bench

clean:
	rm -rf $(BUILD_DIR) ui/dist
