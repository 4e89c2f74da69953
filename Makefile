# The two set-up commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)
PRESET ?= default

.PHONY: run test deps build clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./scripts/run-app.sh build/$(PRESET) $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

clean:
	rm -rf build
