# Two commands set everything up on a fresh machine:
#   make run    installs what is missing, builds and starts the game
#   make test   installs what is missing, builds and passes the tests
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build asan bench clean

run: build
	./$(BUILD)/rpg

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

bench: deps
	bash scripts/bench.sh

clean:
	rm -rf $(BUILD)
