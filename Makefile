# The set-up commands of the README. Each installs what is missing first; builds are quiet (one
# progress line, and what the compiler reports in full).
JOBS ?= $(shell nproc)
PRESET ?= default
export JOBS

.PHONY: run test bench format deps clean

deps:
	@./scripts/install-deps.sh

# Only the app and the bundled question it runs on; the tests are built by `make test`.
run: deps
	@./scripts/build.sh $(PRESET) companion companion_bundled_question
	@./scripts/run-app.sh build/$(PRESET) $(ARGS)

test: deps
	@./scripts/build.sh $(PRESET)
	ctest --preset $(PRESET) -j $(JOBS)

# The benchmarks, in the optimised build (they share build/default with `make run` and `make test`).
bench: deps
	@./scripts/build.sh bench
	@./scripts/run-bench.sh build/default

format:
	@./scripts/check-format.sh --fix

clean:
	rm -rf build
