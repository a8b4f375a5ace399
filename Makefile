# Two commands set everything up on a fresh machine:
#   make run    installs what is missing, builds and starts the game
#   make test   installs what is missing, builds and passes the tests
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps configure game build asan bench clean

# The game alone first, so that the window comes up without waiting for the tests and benchmarks.
run: game
	./$(BUILD)/rpg

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

game: configure
	cmake --build $(BUILD) -j$(JOBS) --target rpg

build: configure
	cmake --build $(BUILD) -j$(JOBS)

bench: deps
	bash scripts/bench.sh

clean:
	rm -rf $(BUILD)
